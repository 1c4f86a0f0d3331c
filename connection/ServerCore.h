#pragma once

#include "collectors/StatCollector.h"
#include "collectors/StatCollectorDelegate.h"
#include "connection/ConnectionTimings.h"
#include "connection/ScheduledTimer.h"
#include "connection/SocketError.h"
#include "connection/StatTypeOrder.h"
#include "connection/StepWork.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RemoteConnectionOVS;
class ServerManagerCore;

// The model of one watched server: its settings, what its agent said about itself, its collectors, its
// connection status and state, the one phase timer that bounds each step of connecting, and its stored
// preferences. The interface side derives from it and overrides the hooks, calling the core's version
// wherever the core does something. Every connection event goes to the server manager.
class ServerCore : public QObject, public StatCollectorDelegate, public SampleBudget::Delegate {
public:
    enum Type : qint64 { Manual = 0, Bonjour = 1 };
    enum State : qint64 { Idle = 0, Connecting = 1, Reconnecting = 2, Connected = 3 };

    // From a settings record: "uuid", "name", "address", "port", "ssl_bypass", "lastupdate"; or "service",
    // a resolved BonjourService. The subclass runs setup() at the end of its own constructor.
    ServerCore(const QVariantMap& settings, ServerManagerCore* manager);
    ~ServerCore() override;

    // Hooks.
    virtual void cleanup();
    virtual void cleanupFinal();
    // Applies settings newer than the ones applied, keeping what they do not bring; answers whether name,
    // address, port or TLS bypass changed. The connection takes a new address at its next attempt.
    virtual bool updateSettings(const QVariantMap& settings);
    virtual void failedToConnect() {}
    // Never sent.
    virtual void gotPlatform() {}
    virtual void setup();
    virtual void edit() {}
    virtual void checkServerVersion() {}
    virtual void disconnected();
    virtual void gotFirstDataSet() {}
    virtual void dataUpdateComplete() {}
    virtual void select();
    virtual void connect();
    virtual void connecting() {}
    virtual void connected();
    virtual void silentEject();
    virtual void eject();
    virtual void requestPasscode(qint64 passcodeType);
    virtual void acceptedPasscode();
    // A reply carrying statistics was filed.
    virtual void fetchedData() {}
    // Whether the scheduler leaves the collector out of steady-state fetches.
    virtual bool isCollectorDisabled(const StatCollector* collector) const;
    virtual void setHistorySupport(bool historySupport) { m_historySupport = historySupport; }
    // The model became known from Bonjour: the interface side shows its picture.
    virtual void updateModelIcon() {}
    // Logs that the agent reports more items than the collector holds; once per collector, and so per
    // connection.
    void collectorReachedItemLimit(StatCollector* collector) override;
    // The window shows the figures of the selected server's collectors that its panels fetch.
    bool sampleBudgetShows(const StatCollector& collector) const override;
    // Logs that the server holds as many samples as it may; once per connection.
    void sampleBudgetDroppedSamples() override;

    // Connection steps, called by the connection.
    void disconnect();
    void connectedToHost();
    void startSecureTimeout();
    void waitingForWelcome();
    void sendPasscode(const QString& passcode);
    void rejectedPasscode();
    void waitingForFirstData();
    void readPercentage(double fraction);
    void disconnectedWithError(const std::optional<SocketError>& error);
    void timeout();
    void clearTimer();
    void startReconnect();
    void reconnect();
    void reconnectToServer();
    // Ends the connection and every timer without an event; the server is left idle.
    void cancel();

    QVariant preferenceForKey(const QString& key) const;
    // A null value removes the key.
    void setPreference(const QVariant& value, const QString& key);

    QString detailedStatusDescription() const;
    QString description() const;

    RemoteConnectionOVS* connection() const { return m_connection.get(); }
    // Hands work of a hook over to the reply step that calls it (RemoteConnection::addStepWork); without a
    // connection it runs at once.
    void addStepWork(StepWork work);
    ServerManagerCore* manager() const { return m_manager; }
    const ConnectionTimings& timings() const { return m_timings; }
    void setTimings(const ConnectionTimings& timings) { m_timings = timings; }
    bool phaseTimerActive() const { return m_timer.isActive(); }

    // Timers that keep to the connection's schedule: the schedule's start and end stop and forget them all.
    // Nothing of the program adds one.
    std::vector<std::unique_ptr<QTimer>>& timers() { return m_timers; }

    // Collectors by statistic type, made as replies name them.
    using StatCollectors = std::map<QString, std::shared_ptr<StatCollector>, StatTypeOrder>;
    const StatCollectors& statCollectors() const { return m_statCollectors; }
    // The same collectors in the same order, side by side in memory: the fetch scheduler walks them all
    // twice a second for every server, and a walk of the map's nodes misses the cache at each one.
    const std::vector<StatCollector*>& statCollectorList() const { return m_statCollectorList; }
    // The collector of a type given in UTF-8, as replies name them; none when there is none. Every
    // statistic of every reply asks, and the map's keys would need decoding at each step of the search.
    std::shared_ptr<StatCollector> statCollectorOfType(std::string_view type) const;
    // Adds the collector of a type, or replaces the one it had; the server's collectors count their samples
    // against its budget.
    void setStatCollector(const QString& type, std::shared_ptr<StatCollector> collector);
    void removeStatCollector(const QString& type);
    const SampleBudget& sampleBudget() const { return m_sampleBudget; }

    const QString& uuid() const { return m_uuid; }
    qint64 type() const { return m_type; }
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const QString& address() const { return m_address; }
    qint64 port() const { return m_port; }
    bool sslBypass() const { return m_sslBypass; }
    double lastchange() const { return m_lastchange; }
    bool historySupport() const { return m_historySupport; }

    qint64 connectionStatus = 0;
    qint64 state = Idle;
    qint64 reconnectAttempts = 0;
    bool selected = false;

    // What the agent said about itself.
    qint64 serverProtocolVersion = 1;
    float serverSoftwareVersion = 1.0f;
    qint64 serverSoftwareBuild = 0;
    QString serverUUID;
    QString serverOSVersion;
    QString model;
    qint64 platform = 0;
    qint64 passcodeType = 0;

private:
    // What a phase that ends in a time-out waits for.
    enum class Wait { Connection, TlsHandshake, Welcome, PasscodeAnswer, FirstData };

    void teardown();
    void startPhase(ConnectionTimings::Duration length, void (ServerCore::*expiry)());
    void startTimeout(ConnectionTimings::Duration length, Wait wait);
    // As the time-out's log line names it.
    QString waitDescription() const;
    void applyManualSettings(const QVariantMap& settings);
    void applyBonjourService(const QVariantMap& settings);
    void clearStatCollectors();
    void listStatCollectors();

    ServerManagerCore* m_manager;
    std::unique_ptr<RemoteConnectionOVS> m_connection;
    ConnectionTimings m_timings;
    ScheduledTimer m_timer;
    Wait m_wait = Wait::Connection;
    ConnectionTimings::Duration m_waitLength{};
    std::vector<std::unique_ptr<QTimer>> m_timers;
    // Before the collectors, which leave it when they go.
    SampleBudget m_sampleBudget{*this};
    StatCollectors m_statCollectors;
    std::vector<StatCollector*> m_statCollectorList;
    // The same collectors sorted by the UTF-8 bytes of their types.
    std::vector<std::pair<std::string, std::shared_ptr<StatCollector>>> m_statCollectorsByUtf8Type;

    QString m_uuid;
    qint64 m_type = Manual;
    QString m_name;
    QString m_address;
    qint64 m_port = 0;
    bool m_sslBypass = false;
    double m_lastchange = 0;
    bool m_historySupport = false;
};
