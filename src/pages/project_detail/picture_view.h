#pragma once

#include <QCoro/QCoroTask>

#include <QLabel>
#include <QPointer>

// A picture file shown at the label's width with its proportions kept, decoded
// at that size and cached. Shows the default picture when no file
// exists at the path.
class PictureView : public QLabel
{
    Q_OBJECT

public:
    explicit PictureView(int width, QWidget *parent = nullptr);

    // Shows the file at `path`; does nothing when it shows that path already.
    void setPath(const QString &path);
    QString path() const { return m_path; }
    // True when the file was missing and the default picture shows.
    bool showsDefault() const { return m_default; }

private:
    void reload();

    QString m_path;
    int m_width;
    bool m_default = false;
};
