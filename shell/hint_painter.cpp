/*
 * Loads the page font from the program's assets and draws the full-screen hint with it.
 * loadPageFont registers the font with Qt and returns a family name for paintFullScreenHint's
 * `family`. The hint is a near-opaque rounded box with an accent border, sized to its text and
 * centred horizontally a fixed margin below the top.
 */
#include "shell/hint_painter.h"

#include "game/host/full_screen.h"
#include "platform/assets/assets.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QSize>
#include <cstdio>

namespace zb {

namespace {

const QColor kAccent(0x44, 0x88, 0xff); // the page's accent colour
constexpr int kTopMarginPx = 32;
constexpr int kPixelSize = 16;

} // namespace

QString loadPageFont()
{
    std::string error;
    const auto bytes = loadAsset("fonts/hyperspace.ttf", &error);
    if (bytes) {
        const QByteArray data(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
        const int id = QFontDatabase::addApplicationFontFromData(data);
        // A negative id means Qt rejected the data; an empty family list then falls through to the
        // "Qt cannot read it" error.
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList {};
        if (!families.isEmpty())
            return families.front();
        error = "Qt cannot read it";
    }
    std::fprintf(stderr, "[SHELL] the page font is missing (%s); the hint uses a monospace face\n", error.c_str());
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

void paintFullScreenHint(QPainter& painter, const QSize& size, const QString& family, double opacity)
{
    if (opacity <= 0.0)
        return;
    QFont font(family);
    font.setPixelSize(kPixelSize);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    const QString text
        = QString::fromUtf8(FullScreenHint::kText.data(), static_cast<qsizetype>(FullScreenHint::kText.size()));
    const QFontMetrics metrics(font);
    const QRect textBox = metrics.boundingRect(text);
    const QRect box(0, 0, textBox.width() + 2 * 18, metrics.height() + 2 * 10);
    // Padding is 18 px per side and 10 px top and bottom; at a width of 768 and a 236 px box, x =
    // (768 - 236) / 2 = 266.
    const QRect placed = box.translated((size.width() - box.width()) / 2, kTopMarginPx);

    // save and restore leave the caller's pen, brush, opacity and font as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.setPen(QPen(kAccent, 1.0));
    painter.setBrush(QColor(0, 0, 0, 235)); // the HUD under it must not read through
    // The half-pixel inset puts the 1 px border on pixel centres, inside the box.
    painter.drawRoundedRect(QRectF(placed).adjusted(0.5, 0.5, -0.5, -0.5), 6.0, 6.0);
    painter.setFont(font);
    painter.drawText(placed, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace zb
