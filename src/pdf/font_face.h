#pragma once

#include <QByteArray>
#include <QString>

namespace pdf {

// A TrueType face made available to the documents while this object lives.
class FontFace {
public:
    // Throws std::runtime_error naming `name` when the bytes are not a usable font.
    FontFace(const QByteArray &data, const QString &name);
    ~FontFace();

    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    const QString &family() const { return m_family; }

private:
    int m_id = -1;
    QString m_family;
};

} // namespace pdf
