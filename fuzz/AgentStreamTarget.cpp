// The agent's whole byte stream, with what the user and the timers do meanwhile, through the program's
// protocol client on a fake stream: headers in any order and state, announced lengths, compressed, damaged
// and cut bodies, bytes split anywhere, connections that end or fail.
#include "AgentScript.h"
#include "FakeNetworkClient.h"
#include "FuzzEnvironment.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::ensureApplication();
    FakeNetworkClient client;
    client.open();
    AgentScript::forEachStep(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)),
                             [&client](const AgentScript::Step& step) { client.perform(step); });
    return 0;
}
