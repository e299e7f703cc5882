/*
 * Asks the session's PulseAudio server about itself through a short-lived private main loop driven
 * on the calling thread. A Connection connects without autospawning and waits until the context is
 * ready. queryPulseServer then sends the server-info request and the sink-list request one after
 * the other; their callbacks fill a shared Query until each sets its done flag. One deadline
 * bounds the whole exchange, and any failure yields a state whose answered is false.
 * openAlSinkNames rebuilds the names OpenAL Soft gives those sinks.
 */
#include "sound/openal/PulseServer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace loadprobe::sound::openal {

namespace {

constexpr const char* kClientName = "loadprobe";
constexpr auto kPatience = std::chrono::seconds(1);
// One turn of the loop waits at most this long, so that a server that stopped answering (a
// stopped process keeps its socket open) cannot hold us past kPatience.
constexpr int kTurnMicroseconds = 50000;

struct LoopFree {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextRelease {
    void operator()(pa_context* context) const {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

// A private loop and one connection, driven on the calling thread.
class Connection {
public:
    // The constructor leaves context_ empty when the loop, the context or the connect call fails;
    // ready() then returns false without driving the loop.
    Connection() : loop_(pa_mainloop_new()) {
        if (!loop_) return;
        context_.reset(pa_context_new(pa_mainloop_get_api(loop_.get()), kClientName));
        if (context_ &&
            pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            context_.reset();
        }
    }

    pa_context* context() const { return context_.get(); }

    // Drives the loop until `done` holds or the patience runs out; false when it ran out.
    template <typename Done>
    bool runUntil(Done done) {
        while (!done()) {
            // The deadline is checked only after done(), so a condition that already holds returns
            // true even past the deadline.
            if (std::chrono::steady_clock::now() > deadline_) return false;
            // Each turn waits at most kTurnMicroseconds in prepare, so with 50 ms turns the
            // deadline is checked about twenty times within the one second of patience.
            if (pa_mainloop_prepare(loop_.get(), kTurnMicroseconds) < 0 ||
                pa_mainloop_poll(loop_.get()) < 0 || pa_mainloop_dispatch(loop_.get()) < 0) {
                return false;
            }
        }
        return true;
    }

    bool ready() {
        if (!context_) return false;
        bool failed = false;
        const bool settled = runUntil([&] {
            const pa_context_state_t state = pa_context_get_state(context_.get());
            // A failed or terminated context stops the loop at once rather than waiting out the
            // deadline.
            failed = !PA_CONTEXT_IS_GOOD(state);
            return failed || state == PA_CONTEXT_READY;
        });
        return settled && !failed;
    }

    // Runs one query to its end; false when it could not be sent or did not finish in time.
    template <typename Finished>
    bool await(pa_operation* operation, Finished finished) {
        if (operation == nullptr) return false;
        const bool ok = runUntil(finished);
        // A timed-out query is cancelled so its callback cannot later write into the Query, which
        // lives on queryPulseServer's stack.
        if (!ok) pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return ok;
    }

private:
    std::unique_ptr<pa_mainloop, LoopFree> loop_;
    // context_ is declared after loop_, so it is disconnected and released before the loop it runs
    // on is freed.
    std::unique_ptr<pa_context, ContextRelease> context_;
    // The deadline is set once at construction, so readiness and both queries of one Connection
    // share a single one-second budget.
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::now() + kPatience;
};

struct Query {
    PulseServerState state;
    bool serverDone = false;
    bool sinksDone = false;
};

void onServerInfo(pa_context*, const pa_server_info* info, void* data) {
    auto& query = *static_cast<Query*>(data);
    if (info != nullptr) {
        query.state.serverName = info->server_name ? info->server_name : "";
        query.state.defaultSink = info->default_sink_name ? info->default_sink_name : "";
    }
    // serverDone is set even when info is null, so a failed reply ends the wait and leaves the
    // names empty.
    query.serverDone = true;
}

void onSinkInfo(pa_context*, const pa_sink_info* info, int last, void* data) {
    auto& query = *static_cast<Query*>(data);
    // A nonzero last marks the end of the list, or an error when negative; info is not read then.
    if (last != 0) {
        query.sinksDone = true;
        return;
    }
    query.state.sinks.push_back(
        {info->name ? info->name : "", info->description ? info->description : ""});
}

bool taken(const std::vector<NamedSink>& named, const std::string& name) {
    return std::any_of(named.begin(), named.end(),
                       [&name](const NamedSink& entry) { return entry.displayName == name; });
}

void addNamed(std::vector<NamedSink>& named, const PulseSink& sink) {
    std::string name = sink.description;
    // Numbering starts at 2 and takes the first free number: three sinks described "Twin" become
    // "Twin", "Twin #2", "Twin #3".
    for (int number = 2; taken(named, name); ++number) {
        name = sink.description + " #" + std::to_string(number);
    }
    named.push_back({name, sink.name});
}

}  // namespace

PulseServerState queryPulseServer() {
    Connection connection;
    // Every failure returns a default state, dropping whatever the callbacks had gathered.
    if (!connection.ready()) return {};
    Query query;
    pa_context* context = connection.context();
    if (!connection.await(pa_context_get_server_info(context, onServerInfo, &query),
                          [&] { return query.serverDone; }) ||
        !connection.await(pa_context_get_sink_info_list(context, onSinkInfo, &query),
                          [&] { return query.sinksDone; })) {
        return {};
    }
    query.state.answered = true;
    return query.state;
}

bool isPipeWireServer(const std::string& serverName) {
    return serverName.find("PipeWire") != std::string::npos;
}

std::vector<NamedSink> openAlSinkNames(const std::vector<PulseSink>& sinks,
                                       const std::string& firstSink) {
    std::vector<NamedSink> named;
    const auto first = std::find_if(sinks.begin(), sinks.end(), [&firstSink](const PulseSink& s) {
        return s.name == firstSink;
    });
    // The firstSink sink is named first, so it keeps the bare description: sinks x and y both
    // "Twin" with firstSink y give y "Twin", x "Twin #2". When no sink has that name, all are
    // named in server order.
    if (first != sinks.end()) addNamed(named, *first);
    for (auto sink = sinks.begin(); sink != sinks.end(); ++sink) {
        if (sink != first) addNamed(named, *sink);
    }
    return named;
}

}  // namespace loadprobe::sound::openal
