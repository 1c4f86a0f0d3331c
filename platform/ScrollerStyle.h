#pragma once

// The look of the desktop's thin overlay scrollers on a dark window: a clear track and a faint rounded
// handle, with no arrow buttons. A style sheet for any widget whose scroll bars should look so.
const char* scrollerStyleSheet();
