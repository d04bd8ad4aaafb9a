// Time sources: call a script function or method after a period in seconds
// or frames, once, a number of times or forever. They form a tree under three
// built-in roots: the global source (id 0, real time), the game source (id 1,
// frame time, stateful) and the call-later root (id 2, call_later's sources,
// invisible to the time_source_ builtins). Starting, pausing, resuming,
// stopping and resetting apply to a whole subtree.
//
// Invariants:
//  - Ids are taken from one counter and never reused.
//  - A source is never freed while its callback runs: destroying an executing
//    source (or one above it) only marks it, and the next firing sweep removes it.
//  - A source's callback (a method) and its argument copy are kept alive by
//    a collector container that stays a permanent root while the source lives.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/value.h"

class CConfigurableTimeSource;
class GCObjectContainer;

enum TimeSourceType : int32_t {
    TIME_SOURCE_PLAIN = 0,
    TIME_SOURCE_STATEFUL = 1,
    TIME_SOURCE_CONFIGURABLE = 2,
    TIME_SOURCE_SELF_DESTRUCTING = 3,
};
enum TimeSourceState : int32_t {
    TIME_SOURCE_INITIAL = 0,
    TIME_SOURCE_ACTIVE = 1,
    TIME_SOURCE_PAUSED = 2,
    TIME_SOURCE_STOPPED = 3,
};
enum TimeSourceUnits : int32_t { TIME_SOURCE_SECONDS = 0, TIME_SOURCE_FRAMES = 1 };

class CTimeSource {
public:
    CTimeSource(TimeSourceType type);
    virtual ~CTimeSource();
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;

    // This source itself: destroys all its children; a child: removes and destroys it.
    virtual void RemoveChild(CTimeSource* source);
    virtual CTimeSource* GetParent() { return this; }
    // A root only gathers the time; TimeSource_Update hands it to the children.
    virtual void Tick(int64_t delta) { m_tickDelta += delta; }
    virtual CConfigurableTimeSource* FindExecuting();
    // Marks destroy pending (user sources); recursive marks the subtree too.
    virtual void Destroy(bool recursive);

    // A new source under this one, in state 0; null (after the error report)
    // when the settings are refused. args: an array value, or null when none was given.
    CConfigurableTimeSource* CreateChild(double period, int32_t units, const RValue& callback,
                                         const RValue* args, int64_t repetitions, int32_t expiryType);
    // A call_later source: no arguments, forever or once, active at once.
    CConfigurableTimeSource* CreateSelfDestructingChild(double period, int32_t units, const RValue& callback,
                                                        bool loop);
    // Depth first: this source, then each child's subtree in order.
    CTimeSource* FindById(int32_t id);
    // Fires the due sources below this one (see the firing sweep).
    void FireChildren();
    int CountDescendants() const;

    int32_t Type() const { return m_type; }
    int32_t Id() const { return m_id; }
    const std::vector<CConfigurableTimeSource*>& Children() const { return m_children; }

protected:
    friend void TimeSource_Update(int64_t frameMicros);
    friend void TimeSource_DestroyAll();
    int64_t m_tickDelta = 0;
    std::vector<CConfigurableTimeSource*> m_children;  // owned
    int32_t m_type;
    int32_t m_id;
};

class CStatefulTimeSource : public CTimeSource {
public:
    explicit CStatefulTimeSource(TimeSourceType type) : CTimeSource(type) {}
    // State 1 for this source and its whole subtree.
    virtual void Start();
    int32_t State() const { return m_state; }
    void SetStateTree(int32_t state);
    // Pause: 1 becomes 2; resume: 2 becomes 1; for this source and its subtree.
    void Pause();
    void Resume();

protected:
    int32_t m_state = TIME_SOURCE_INITIAL;
};

class CConfigurableTimeSource : public CStatefulTimeSource {
public:
    CConfigurableTimeSource(CTimeSource* parent, TimeSourceType type = TIME_SOURCE_CONFIGURABLE);
    ~CConfigurableTimeSource() override;

    void RemoveChild(CTimeSource* source) override;
    CTimeSource* GetParent() override { return m_parent; }
    void Tick(int64_t delta) override;
    CConfigurableTimeSource* FindExecuting() override;
    void Destroy(bool recursive) override;
    void Start() override;
    virtual void Fire();

    // Checks and stores the settings (errors through Error_Report; false when
    // refused, nothing changed), then state 0 for the subtree and the counters reset.
    bool Configure(double period, int32_t units, const RValue& callback, const RValue* args,
                   int64_t repetitions, int32_t expiryType);
    // For the source and each of its subtree: state 3 and elapsed 0 when the
    // state is not 0 and repetitions remain.
    void Stop();
    // State 0 for the subtree; this source's counters back to the start.
    void Reset();

    // Seconds (or frames) of the period, and of max(period - elapsed, 0).
    double PeriodValue() const;
    double TimeRemaining() const;

    int64_t m_elapsed = 0;
    int64_t m_period = 1;
    bool m_destroyPending = false;
    int32_t m_units = TIME_SOURCE_SECONDS;
    int64_t m_repetitions = 1;
    int64_t m_repetitionsRemaining = 1;
    int64_t m_repetitionsCompleted = 0;
    int32_t m_expiryType = 1;
    bool m_executing = false;

protected:
    // Counts a repetition and sets the time of the next one; true when that
    // was the last one (elapsed stays at the period).
    bool CountRepetition();
    void CallCallback();

    CTimeSource* m_parent;
    GCObjectContainer* m_keeper = nullptr;  // keeps the method and the argument copy alive
    RValue m_callback;
    std::vector<RValue> m_args;
};

class CSelfDestructingTimeSource final : public CConfigurableTimeSource {
public:
    explicit CSelfDestructingTimeSource(CTimeSource* parent)
        : CConfigurableTimeSource(parent, TIME_SOURCE_SELF_DESTRUCTING) {}
    // As a configurable source, but after the last repetition it is marked for removal.
    void Fire() override;
};

CTimeSource* TimeSource_Global();         // id 0
CStatefulTimeSource* TimeSource_Game();   // id 1
CTimeSource* TimeSource_CallLaterRoot();  // id 2

// Each main-loop tick: the real microseconds since the previous tick, for the
// global source and the call-later root.
void TimeSource_AddRealTime(int64_t micros);
// The time-source pass of a frame: the frame's duration goes to the game
// source, every root hands its gathered time to its children, then every
// root's due sources fire.
void TimeSource_Update(int64_t frameMicros);
// Sources in the three trees, the roots not counted.
int TimeSource_CountAll();
// A source for the builtins: the global tree, then the game tree; a user
// source marked for destruction counts as absent.
CTimeSource* TimeSource_Find(int32_t id);
// Removes every user source (game end).
void TimeSource_DestroyAll();

// Registers the builtins of this module (time_source_*, time_seconds_to_bpm,
// time_bpm_to_seconds, call_later, call_cancel) in their order.
void TimeSource_RegisterBuiltins();
