/*
 * Builds the table of benchmark cases, in the order in which they run. fault() and profile() give
 * a case its usual goals, and the lines after a push_back adjust the case just added through
 * list.back(), so they must stay directly behind it. Running a case is left to others: the table
 * holds only arguments, goals and the function that fills the profile folder.
 */
#include "HostileCases.h"

#include "HostileProfiles.h"

namespace {

// The name serves as the case's name and, whole, as the value of --fault: "hello-answer=104"
// reaches the simulator as it stands.
HostileCase fault(const QString& name, std::chrono::milliseconds blockGoal = std::chrono::milliseconds(1000),
                  bool requestGoal = false) {
    // A real agent compresses its replies.
    return {name, {"--compress", "--fault", name}, blockGoal, requestGoal, {}};
}

// The values follow the order of HostileCase's fields, with the final true as fetchGoal; a field
// added before that one would shift them.
HostileCase profile(const QString& name, std::function<void(const QString&)> prepare) {
    // The agent behaves: the session must keep fetching beside the profile.
    return {name, {"--compress"}, std::chrono::milliseconds(250), false, {}, std::move(prepare), {}, true};
}

} // namespace

// Built at the first call and kept until the program ends, so references to the list and pointers
// from named() stay valid.
const std::vector<HostileCase>& HostileCase::all() {
    static const std::vector<HostileCase> cases = [] {
        std::vector<HostileCase> list{{"none", {"--compress"}}};
        list.back().fetchGoal = true;
        // 10,000 changing items in every collector: new keys, or the same keys with new names and samples,
        // with the panels shown and then with a list page of 10,000 rows open.
        for (const char* churn : {"churn-all", "churn-values"}) {
            // Each churn gives five cases, one with the panels and one for each list page, all
            // copied from this one and so with the same goals.
            const HostileCase churned = fault(churn, std::chrono::milliseconds(250), true);
            list.push_back(churned);
            for (const char* page : {"network", "disks", "activity", "sensors"}) {
                HostileCase listed = churned;
                // Only the case's name changes; the simulator's arguments still ask for the plain
                // fault, such as "churn-all".
                listed.name += QStringLiteral(" %1 list").arg(page);
                listed.page = page;
                list.push_back(listed);
            }
        }
        list.push_back(fault("history-flood", std::chrono::milliseconds(250)));
        // Takes the place of the default of 20 s, unless --seconds sets a length for every case.
        list.back().length = std::chrono::minutes(2);
        list.back().fetchGoal = true;
        for (const char* name : {"item-flood",
                                 "bare-item-flood",
                                 "key-churn",
                                 "nested-headers",
                                 "many-hellos",
                                 "deep-nesting",
                                 "bad-first-body",
                                 "hello-answer=104",
                                 "hello-answer=none",
                                 "details-answer=100",
                                 "details-answer=none",
                                 "fetch-answer=101",
                                 "fetch-answer=none",
                                 "no-type",
                                 "huge-length",
                                 "negative-length",
                                 "bad-deflate",
                                 "bomb",
                                 "malformed",
                                 "close-mid-body",
                                 "bad-interval",
                                 "session-change",
                                 "split",
                                 "merge"})
            list.push_back(fault(name));
        // Written out rather than made by fault(), because two cases share the fault "full-reply"
        // and need different names; they differ in --compress alone.
        list.push_back({"full-reply plain", {"--fault", "full-reply"}});
        list.push_back({"full-reply stored", {"--compress", "--fault", "full-reply"}});
        list.push_back(fault("huge-attribute"));
        list.push_back(fault("huge-comment"));
        list.push_back(fault("distinct-elements"));
        list.push_back(fault("distinct-attributes"));
        list.push_back(profile("cloud 100000 records",
                               [](const QString& folder) { HostileProfiles::cloudRecords(folder, 100000); }));
        list.back().cloudEdits = true;
        list.push_back(profile("cloud 20000 damaged",
                               [](const QString& folder) { HostileProfiles::damagedCloud(folder, 20000); }));
        // The largest settings file that is read, then one beyond the limit.
        list.push_back(profile("settings 8 MB", [](const QString& folder) {
            HostileProfiles::largeSettings(folder, 8'000'000);
        }));
        list.push_back(profile("settings 20 MB", [](const QString& folder) {
            HostileProfiles::largeSettings(folder, 20'000'000);
        }));
        list.push_back(profile("settings 200 MB", [](const QString& folder) {
            HostileProfiles::largeSettings(folder, 200'000'000);
        }));
        // Settings that cannot be opened, or saved; a cloud folder that never stops changing.
        list.push_back(profile("settings fifo", HostileProfiles::fifoSettings));
        list.push_back(profile("settings unsaveable", HostileProfiles::unsaveableSettings));
        list.back().showsServer = false;
        // With no server clicked there is no session to fetch, and the fetch goal that profile()
        // sets would show as missed.
        list.back().fetchGoal = false;
        // Over the 10 s of this case, 100 ms is one percent of one processor.
        list.back().cpuGoal = std::chrono::milliseconds(100);
        list.back().length = std::chrono::seconds(10);
        // A count of 0 leaves the cloud folder empty but turns mirroring on, so the records come
        // from the writer while the case runs. At CloudWriter's default interval of 200 ms, 12 s
        // would bring about 60.
        list.push_back(
            profile("cloud busy", [](const QString& folder) { HostileProfiles::cloudRecords(folder, 0); }));
        list.back().cloudWrites = true;
        list.back().length = std::chrono::seconds(12);
        // 600 servers, then a burst of a thousand records: merged while the window answers, and the program
        // ended right after the second.
        list.push_back(profile("cloud burst",
                               [](const QString& folder) { HostileProfiles::cloudRecords(folder, 600); }));
        // A third of 12 s puts the first thousand at 4 s; with the second thousand and the 600
        // from the start, the folder ends with 2600 records.
        list.back().cloudBurst = 1000;
        list.back().endGoal = std::chrono::seconds(2);
        list.back().length = std::chrono::seconds(12);
        return list;
    }();
    return cases;
}

// main() passes a case to its child process by name alone, so names must be unique: the first
// exact match wins, and an unknown name gives null.
const HostileCase* HostileCase::named(const QString& name) {
    for (const HostileCase& c : all()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}
