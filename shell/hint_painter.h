#pragma once

#include <QString>

class QPainter;
class QSize;

namespace zb {

// Loads the page font "Hyperspace" from the program's assets into Qt; the family to ask for, or a monospace family
// when it cannot be loaded.
QString loadPageFont();

// Draws the full-screen hint across the top of a view of `size` display px, at `opacity` (0 draws nothing).
void paintFullScreenHint(QPainter& painter, const QSize& size, const QString& family, double opacity);

} // namespace zb
