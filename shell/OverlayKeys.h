#pragma once

class QWidget;
class VNKButton;

// The keys of an overlay of the main window: while it is shown in the active window, Escape presses its
// cancel button and Return or Enter its default button, as a click would. When overlays stand one over
// another, the one on top takes the keys.
namespace OverlayKeys {

// Either button may be null (no such key), or both the same.
void bind(QWidget* overlay, VNKButton* cancel, VNKButton* defaultButton);

} // namespace OverlayKeys
