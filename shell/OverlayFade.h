#pragma once

#include <QEasingCurve>

#include <chrono>

class QWidget;

// The overlays of the main window (editor, delete confirmation, display settings, settings, passcode and
// password prompts): each covers the whole content, pinned to its edges, and comes and goes with a short
// fade. A fade that starts replaces the view's fade under way, so a quick close and open never removes the
// overlay that was just shown.
namespace OverlayFade {

constexpr int milliseconds = 150;

// Transparent, out of any view, and not yet pinned: the first step of every showing.
void prepare(QWidget* overlay);
// Adds the overlay over the container, pinned to its four edges, and fades it in linearly after the delay.
void present(QWidget* overlay, QWidget* container,
             std::chrono::milliseconds delay = std::chrono::milliseconds(0));
// Fades the overlay out and takes it out of its view when the fade ends.
void dismiss(QWidget* overlay, QEasingCurve curve);
// Takes the overlay out at once, ending its fade.
void remove(QWidget* overlay);
// Whether the overlay is in a view.
bool isShown(const QWidget* overlay);

} // namespace OverlayFade
