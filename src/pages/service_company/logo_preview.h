#pragma once

#include <QImage>
#include <QLabel>

// The company logo as the service company page shows it: scaled to the width
// it is given, proportions kept, never taller than maxHeight. Shows nothing
// without a picture.
class LogoPreview : public QLabel
{
    Q_OBJECT

public:
    static constexpr int maxHeight = 240;
    // Pictures are decoded at most this large; the preview scales them from there.
    static QSize decodeBounds() { return QSize(1200, 1200); }

    explicit LogoPreview(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    void clearPicture();
    // The picture shown, as decoded (not scaled to the width).
    QImage picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QImage m_picture;
    int m_fittedWidth = -1;
};
