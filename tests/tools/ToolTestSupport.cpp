/*
 * Helpers shared by the tool page tests: they give a test its own settings file, read a page's
 * results back as text, formats and gutter numbers, send clicks and draw pictures.
 */
#include "ToolTestSupport.h"

#include "TestSupport.h"
#include "nettools/IcmpSocket.h"
#include "tools/NSTextView.h"
#include "tools/NetworkToolPage.h"
#include "tools/NoodleLineNumberView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextDocument>

#include <sys/socket.h>

namespace ToolTestSupport {

std::unique_ptr<UserDefaults> freshDefaults(const QString& name) {
    return std::make_unique<UserDefaults>(TestSupport::freshFolder(name) + QStringLiteral("/defaults.json"));
}

QString resultsText(const NetworkToolPage& page) {
    return page.resultsTextView()->toPlainText();
}

QTextCharFormat formatOf(const NetworkToolPage& page, const QString& text) {
    QTextDocument* document = page.resultsTextView()->document();
    const QTextCursor found = document->find(text);
    if (found.isNull())
        return {};
    QTextCursor inside(document);
    // A cursor's charFormat() is that of the character before it, so the cursor must stand one
    // past the start of the match. For a match at position 33 it goes to 34; at 33 it would give
    // the format of the text in front.
    inside.setPosition(found.selectionStart() + 1);
    return inside.charFormat();
}

QStringList gutter(const NetworkToolPage& page) {
    QStringList numbers;
    const auto& markers = page.resultsTextView()->verticalRulerView()->markers();
    for (auto marker = markers.cbegin(); marker != markers.cend(); ++marker)
        numbers.append(QStringLiteral("%1:%2").arg(marker.key() + 1).arg(marker->realLine));
    return numbers;
}

void click(QWidget* view) {
    const QPointF centre = QRectF(view->rect()).center();
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Qt reports the buttons still held after the event, so the press lists the left button
        // and the release none.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, centre, view->mapToGlobal(centre), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
}

void savePicture(QWidget* window, const QString& name) {
    // Twice the pixels with a pixel ratio of 2 keeps the window's own coordinates: a 620 by 400
    // window fills 1240 by 800 pixels.
    QImage image(window->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::black);
    // DrawChildren alone leaves out the window's own background, so the black fill shows through
    // wherever no child paints.
    window->render(&image, {}, {}, QWidget::DrawChildren);
    image.save(TestSupport::picturePath(QStringLiteral("tools/") + name + QStringLiteral(".png")));
}

QString cannotPing() {
    const IcmpSocket socket = IcmpSocket::open(AF_INET);
    if (socket.isValid())
        return {};
    return QStringLiteral("no ICMP socket of either kind may be opened here (errno %1)").arg(socket.error);
}

} // namespace ToolTestSupport
