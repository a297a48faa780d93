/*
 * Registers font data with Qt for the lifetime of an object and offers the first family in it for
 * drawing.
 */
#include "pdf/font_face.h"

#include <QFontDatabase>
#include <QStringList>

#include <stdexcept>

namespace pdf {

FontFace::FontFace(const QByteArray &data, const QString &name)
    : m_id(QFontDatabase::addApplicationFontFromData(data))
{
    const QStringList families = m_id >= 0 ? QFontDatabase::applicationFontFamilies(m_id) : QStringList();
    if (families.isEmpty()) {
        // The destructor does not run when a constructor throws, so the registration is undone
        // here.
        if (m_id >= 0)
            QFontDatabase::removeApplicationFont(m_id);
        throw std::runtime_error(QStringLiteral("Cannot load the font %1").arg(name).toStdString());
    }
    m_family = families.first();
}

FontFace::~FontFace()
{
    QFontDatabase::removeApplicationFont(m_id);
}

} // namespace pdf
