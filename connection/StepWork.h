#pragma once

#include <QDeadlineTimer>

#include <functional>

// Work of a reply's step that may take longer than a turn of the event loop: it works until the turn is
// over and answers whether it is done; until then it is called again on later passes.
using StepWork = std::function<bool(const QDeadlineTimer& turn)>;
