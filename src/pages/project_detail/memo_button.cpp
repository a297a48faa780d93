/*
 * Draws a play triangle on a tool button and plays a voice memo when it is pressed. setPath tests
 * the file and sets the colour, style and cursor to match; the click handler relies on that result
 * and starts a detached playback. Each playback owns its player for as long as the coroutine runs.
 */
#include "pages/project_detail/memo_button.h"

#include "my_app/keyboard.h"
#include "my_app/theme.h"
#include "utils/detach.h"
#include "platform/platform.h"
#include "state/storage.h"
#include "utils/console.h"
#include "utils/utils.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QIcon playIcon(const QColor &colour)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(16, 10);
    triangle.lineTo(38, 24);
    triangle.lineTo(16, 38);
    triangle.closeSubpath();
    p.fillPath(triangle, colour);
    return QIcon(pixmap);
}

} // namespace

MemoButton::MemoButton(const QString &accessibleName, QWidget *parent) : QToolButton(parent)
{
    setAccessibleName(accessibleName);
    setIconSize(QSize(28, 28));
    setMinimumSize(48, 36);
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_playable)
            flows::detach(playback(m_path));
    });
    // m_playable starts as false, so it is the null icon that lets this first call past the early
    // return and gives the button its grey look.
    setPath(QString());
}

void MemoButton::setPath(const QString &memoPath)
{
    m_path = memoPath;
    const bool playable = storage::isFile(memoPath);
    // The path is already stored here, so a change from one existing memo to another plays the new
    // file without restyling the button.
    if (playable == m_playable && !icon().isNull())
        return;
    m_playable = playable;
    if (playable) {
        setIcon(playIcon(QColor(0x00, 0xAB, 0x84)));
        setStyleSheet(QString());
        setCursor(Qt::PointingHandCursor);
    } else {
        setIcon(playIcon(QColor(0xBD, 0xBD, 0xBD)));
        // The style sheet hides the style's focus frame: the border shows the focus.
        setStyleSheet(QStringLiteral("QToolButton { background: white; border: 1px solid #E0E0E0; }"
                                     "QToolButton:focus { border-color: %1; }")
                          .arg(theme::focusOutline().name()));
        unsetCursor();
    }
}

void MemoButton::keyPressEvent(QKeyEvent *event)
{
    if (!keyboard::pressOnReturn(this, event))
        QToolButton::keyPressEvent(event);
}

// Takes the path by value and uses no member, because the coroutine runs on after the click and
// setPath may change m_path meanwhile.
QCoro::Task<> MemoButton::playback(QString memoPath)
{
    console::print(Utils::nowDateTimeText() + QStringLiteral(" begin2"));
    std::unique_ptr<platform::AudioPlayer> player = platform::makeAudioPlayer();
    console::print(QStringLiteral("path: ") + memoPath);
    co_await player->setSource(memoPath);
    console::print(Utils::nowDateTimeText() + QStringLiteral(" get asset ready"));
    co_await player->play();
    console::print(Utils::nowDateTimeText() + QStringLiteral(" end2"));
}
