#pragma once

#include <QWidget>

// A picture file shown in a 4:3 box of a fixed width with its proportions kept.
// The file is decoded at the box's size on a worker thread when the box is first
// painted (so only what scrolls into view is decoded), and drawn from the shared
// picture cache: the view holds no pixels itself. Shows the default picture when
// no file exists at the path or the file is not a picture.
class PictureView : public QWidget
{
    Q_OBJECT

public:
    explicit PictureView(int width, QWidget *parent = nullptr);

    // Shows the file at `path`.
    void setPath(const QString &path);
    QString path() const { return m_path; }
    // True when the file is missing and the default picture shows.
    bool showsDefault() const { return m_default; }
    // True when the last paint drew the decoded picture (not the placeholder).
    bool pictureDrawn() const { return m_drawn; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString shownFile() const;
    QSize decodeBounds() const;

    QString m_path;
    bool m_default = true;
    bool m_drawn = false;
};
