#pragma once

#include <QByteArray>

namespace DelayedRequest {

// The request as its client would send it `delay` whole seconds later: each sample identifier that it holds
// moved on by the slots of its scale that pass meanwhile, so that it is answered with as many samples. An
// identifier 0 (nothing held) stays.
QByteArray shifted(const QByteArray& request, double sentAt, int delay);

} // namespace DelayedRequest
