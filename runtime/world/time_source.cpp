/*
 * Runs the tree of timed callbacks. Time gathers on the roots, goes down through Tick, and is
 * spent by FireChildren, which calls the script callbacks of active sources that have reached
 * their period. A parent owns the sources in its child list, and deleting it deletes its subtree.
 * A callback can change the tree while it is being swept, so a source in use is marked for
 * destruction and a sweep deletes it once its callback has returned. The id counter and the three
 * roots are shared by the whole process.
 */
#include "runtime/world/time_source.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/object.h"
#include "runtime/script/vm_exec.h"

namespace {

int32_t g_nextId = 0;

// Made together on first use, in this order, so they take ids 0, 1 and 2.
// They live until the process ends and are never destroyed: their children
// hold collector roots that must not be let go after the collector is gone.
struct Roots {
    CTimeSource* global;
    CStatefulTimeSource* game;
    CTimeSource* callLater;
};
const Roots& TheRoots() {
    static const Roots roots = [] {
        Roots made;
        made.global = new CTimeSource(TIME_SOURCE_PLAIN);
        made.game = new CStatefulTimeSource(TIME_SOURCE_STATEFUL);
        made.game->SetStateTree(TIME_SOURCE_ACTIVE);
        made.callLater = new CTimeSource(TIME_SOURCE_PLAIN);
        return made;
    }();
    return roots;
}

// Keeps the flag set for the length of a callback. It holds a reference into the source, so the
// source must outlive the call, which is why executing sources are marked and not deleted.
struct ExecutingScope {
    explicit ExecutingScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~ExecutingScope() { m_flag = false; }
    bool& m_flag;
};

// The collected object a value holds, if any.
QVObjectBase* HeldObject(const RValue& value) {
    switch (value.kind & KIND_MASK) {
        case VALUE_STRUCT:
            return value.pObj;
        case VALUE_ARRAY:
            return value.pArray ? value.pArray->m_owner : nullptr;
        default:
            return nullptr;
    }
}

// 2^63 - 1024, the largest double below 2^63, so it fits int64_t exactly.
constexpr int64_t kLongestPeriod = 0x7FFFFFFFFFFFFC00;

}  // namespace

// ---- CTimeSource ----

CTimeSource::CTimeSource(TimeSourceType type) : m_type(type), m_id(g_nextId++) {}

CTimeSource::~CTimeSource() {
    for (CConfigurableTimeSource* child : m_children) delete child;
}

// Passing the source itself empties it. The list is swapped out first, so m_children is already
// empty while the children are being deleted.
void CTimeSource::RemoveChild(CTimeSource* source) {
    if (source == this) {
        std::vector<CConfigurableTimeSource*> children;
        children.swap(m_children);
        for (CConfigurableTimeSource* child : children) delete child;
        return;
    }
    auto at = std::find(m_children.begin(), m_children.end(), source);
    if (at == m_children.end()) return;
    CConfigurableTimeSource* child = *at;
    m_children.erase(at);
    delete child;
}

CConfigurableTimeSource* CTimeSource::FindExecuting() {
    for (CConfigurableTimeSource* child : m_children)
        if (CConfigurableTimeSource* executing = child->FindExecuting()) return executing;
    return nullptr;
}

void CTimeSource::Destroy(bool recursive) {
    if (!recursive) return;
    for (CConfigurableTimeSource* child : m_children) child->Destroy(true);
}

// Configure runs before the child is linked in, so a refused source never appears in the tree. Its
// id is used up all the same, so ids can have gaps.
CConfigurableTimeSource* CTimeSource::CreateChild(double period, int32_t units, const RValue& callback,
                                                  const RValue* args, int64_t repetitions,
                                                  int32_t expiryType) {
    auto* child = new CConfigurableTimeSource(this);
    if (!child->Configure(period, units, callback, args, repetitions, expiryType)) {
        delete child;
        return nullptr;
    }
    m_children.push_back(child);
    return child;
}

CConfigurableTimeSource* CTimeSource::CreateSelfDestructingChild(double period, int32_t units,
                                                                 const RValue& callback, bool loop) {
    auto* child = new CSelfDestructingTimeSource(this);
    if (!child->Configure(period, units, callback, nullptr, loop ? -1 : 1, 1)) {
        delete child;
        return nullptr;
    }
    child->SetStateTree(TIME_SOURCE_ACTIVE);
    m_children.push_back(child);
    return child;
}

CTimeSource* CTimeSource::FindById(int32_t id) {
    if (m_id == id) return this;
    for (CConfigurableTimeSource* child : m_children)
        if (CTimeSource* found = child->FindById(id)) return found;
    return nullptr;
}

void CTimeSource::FireChildren() {
    // By id, not by pointer: a callback may destroy a sibling, and a source it
    // creates must wait for the next sweep.
    std::vector<int32_t> ids;
    for (CConfigurableTimeSource* child : m_children) ids.push_back(child->Id());
    for (int32_t id : ids) {
        auto at = std::find_if(m_children.begin(), m_children.end(),
                               [id](CConfigurableTimeSource* child) { return child->Id() == id; });
        if (at == m_children.end()) continue;
        CConfigurableTimeSource* child = *at;
        // Marked earlier, for example by a callback that destroyed the common parent recursively.
        // It goes without firing, and its subtree with it.
        if (child->m_destroyPending) {
            RemoveChild(child);
            continue;
        }
        // A finished source keeps elapsed at its period, so the state test is what stops it from
        // firing again. The children are swept next even if this source is not active.
        if (child->State() == TIME_SOURCE_ACTIVE && child->m_elapsed >= child->m_period) child->Fire();
        child->FireChildren();
        // Both calls above have returned, so no callback in this child's subtree is running and it
        // can be deleted.
        if (child->m_destroyPending) RemoveChild(child);
    }
}

int CTimeSource::CountDescendants() const {
    int count = 0;
    for (const CConfigurableTimeSource* child : m_children) count += 1 + child->CountDescendants();
    return count;
}

// ---- CStatefulTimeSource ----

void CStatefulTimeSource::Start() {
    SetStateTree(TIME_SOURCE_ACTIVE);
}

void CStatefulTimeSource::SetStateTree(int32_t state) {
    m_state = state;
    for (CConfigurableTimeSource* child : m_children) child->SetStateTree(state);
}

void CStatefulTimeSource::Pause() {
    if (m_state == TIME_SOURCE_ACTIVE) m_state = TIME_SOURCE_PAUSED;
    for (CConfigurableTimeSource* child : m_children) child->Pause();
}

// State 2 does not record who paused a source, so a child paused on its own before its parent was
// paused resumes here too.
void CStatefulTimeSource::Resume() {
    if (m_state == TIME_SOURCE_PAUSED) m_state = TIME_SOURCE_ACTIVE;
    for (CConfigurableTimeSource* child : m_children) child->Resume();
}

// ---- CConfigurableTimeSource ----

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parent, TimeSourceType type)
    : CStatefulTimeSource(type), m_parent(parent) {}

CConfigurableTimeSource::~CConfigurableTimeSource() {
    if (m_keeper) GCRoots_RemovePermanent(m_keeper);
    m_keeper = nullptr;
}

void CConfigurableTimeSource::RemoveChild(CTimeSource* source) {
    auto at = std::find(m_children.begin(), m_children.end(), source);
    if (at == m_children.end()) return;
    CConfigurableTimeSource* child = *at;
    m_children.erase(at);
    delete child;
}

// A source in frames adds 1 per call whatever the delta. The children are ticked whatever this
// source's state, so a paused parent does not hold back an active child.
void CConfigurableTimeSource::Tick(int64_t delta) {
    if (m_state == TIME_SOURCE_ACTIVE) m_elapsed += m_units == TIME_SOURCE_SECONDS ? delta : 1;
    for (CConfigurableTimeSource* child : m_children) child->Tick(delta);
}

CConfigurableTimeSource* CConfigurableTimeSource::FindExecuting() {
    if (m_executing) return this;
    return CTimeSource::FindExecuting();
}

void CConfigurableTimeSource::Destroy(bool recursive) {
    m_destroyPending = true;
    if (recursive)
        for (CConfigurableTimeSource* child : m_children) child->Destroy(true);
}

// After the last repetition the counters are set for a new run. Otherwise the run goes on: a
// paused source with 2 repetitions left and 300 elapsed keeps both.
void CConfigurableTimeSource::Start() {
    if (m_repetitionsRemaining == 0) {
        m_repetitionsRemaining = m_repetitions;
        m_elapsed = 0;
    }
    SetStateTree(TIME_SOURCE_ACTIVE);
}

bool CConfigurableTimeSource::Configure(double period, int32_t units, const RValue& callback,
                                        const RValue* args, int64_t repetitions, int32_t expiryType) {
    // The checks all come before the first member is written, so a refused reconfigure leaves the
    // old settings whole.
    if (units != TIME_SOURCE_SECONDS && units != TIME_SOURCE_FRAMES) {
        Error_Report("Illegal time source unit type: %d", units);
        return false;
    }
    if (units == TIME_SOURCE_FRAMES) {
        if (period < 1)
            Debug_Printf(
                "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
        if (period != std::floor(period))
            Debug_Printf(
                "Warning: Non-integral period for a frame-based time source will be converted to an "
                "integer.\n");
    } else if (period < 0.000001) {
        Debug_Printf(
            "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
    }
    if (!RValue_IsFunction(&callback)) {
        Error_Report("Time source callback must be a method or function");
        return false;
    }
    if (args && ((args->kind & KIND_MASK) != VALUE_ARRAY || !args->pArray ||
                 (args->pArray->m_length > 0 && !args->pArray->m_elements))) {
        Error_Report("Time source callback arguments must be an array");
        return false;
    }
    // -1 repeats forever. 0 is refused because a remaining count of 0 means finished.
    if (repetitions == 0 || repetitions < -1) {
        Error_Report("Illegal time source repetition value: %d", int(repetitions));
        return false;
    }
    if (expiryType != 0 && expiryType != 1) {
        Error_Report("Illegal time source expiry type: %d", expiryType);
        return false;
    }

    // Seconds become whole microseconds, so 0.5 gives 500000; frames lose their fraction, so 2.7
    // gives 2. Values past the int64_t range, infinity included, become the longest period, since
    // converting them would be undefined.
    double scaled =
        units == TIME_SOURCE_SECONDS ? std::max(period, 0.000001) * 1000000.0 : std::max(period, 1.0);
    m_period = scaled > 9.223372036854775e18 ? kLongestPeriod : int64_t(scaled);
    // CountRepetition takes a remainder by the period, so it must not be 0.
    if (m_period < 1) m_period = 1;  // NaN lands here too
    m_units = units;
    m_repetitions = repetitions;
    m_expiryType = expiryType;

    if (m_keeper) GCRoots_RemovePermanent(m_keeper);
    m_keeper = nullptr;
    m_args.clear();
    m_callback = callback;
    if (args) {
        RValueArray* array = args->pArray;
        for (int i = 0; i < array->m_length; ++i) m_args.push_back(array->m_elements[i]);
    }
    GCObjectContainer* keeper = nullptr;
    // The container is made for the first collected object. If neither the callback nor an
    // argument holds one, m_keeper stays null.
    auto keep = [&keeper](QVObjectBase* object) {
        if (!object) return;
        if (!keeper) keeper = new GCObjectContainer();
        keeper->Insert(object);
    };
    keep(HeldObject(m_callback));
    for (const RValue& arg : m_args) keep(HeldObject(arg));
    if (keeper) {
        GCRoots_AddPermanent(keeper);
        m_keeper = keeper;
    }

    // Children drop to state 0 as well and stop counting, but keep their own counters.
    SetStateTree(TIME_SOURCE_INITIAL);
    m_elapsed = 0;
    m_repetitionsRemaining = repetitions;
    m_repetitionsCompleted = 0;
    return true;
}

// A finished source is left alone, so it still reports 0 time remaining. With repetitions left, a
// later Start goes on with that count from elapsed 0.
void CConfigurableTimeSource::Stop() {
    if (m_state != TIME_SOURCE_INITIAL && m_repetitionsRemaining != 0) {
        m_state = TIME_SOURCE_STOPPED;
        m_elapsed = 0;
    }
    for (CConfigurableTimeSource* child : m_children) child->Stop();
}

void CConfigurableTimeSource::Reset() {
    SetStateTree(TIME_SOURCE_INITIAL);
    m_repetitionsRemaining = m_repetitions;
    m_elapsed = 0;
    m_repetitionsCompleted = 0;
}

double CConfigurableTimeSource::PeriodValue() const {
    return m_units == TIME_SOURCE_SECONDS ? double(m_period) / 1000000.0 : double(m_period);
}

// Elapsed can be past the period when a callback earlier in the sweep asks about a source that is
// due; the answer is then 0.
double CConfigurableTimeSource::TimeRemaining() const {
    int64_t left = std::max<int64_t>(m_period - m_elapsed, 0);
    return m_units == TIME_SOURCE_SECONDS ? double(left) / 1000000.0 : double(left);
}

void CConfigurableTimeSource::CallCallback() {
    // Copies: the callback may reconfigure its own source while it runs.
    RValue callback = m_callback;
    std::vector<RValue> args = m_args;
    // Holds addresses into args, so args must not grow after this.
    std::vector<RValue*> pointers;
    for (RValue& arg : args) pointers.push_back(&arg);
    RValue result;
    auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    ExecutingScope executing(m_executing);
    VM_CallMethod(global, global, &result, int(pointers.size()), &callback, pointers.data());
}

// An endless source stays at -1 and so never reaches 0. With period 100, elapsed 250 and 3
// repetitions left, 2 remain, elapsed becomes 50 and the result is false.
bool CConfigurableTimeSource::CountRepetition() {
    ++m_repetitionsCompleted;
    if (m_repetitionsRemaining > 0) --m_repetitionsRemaining;
    if (m_repetitionsRemaining != 0) {
        // The excess carries over; whole extra periods are dropped, so a
        // source fires at most once per pass.
        m_elapsed %= m_period;
        return false;
    }
    m_elapsed = m_period;
    return true;
}

// Count and state are settled before the call, so what the callback does to its own source stands.
// A Start from the last callback finds 0 remaining and begins a new run.
void CConfigurableTimeSource::Fire() {
    if (CountRepetition()) m_state = TIME_SOURCE_STOPPED;
    CallCallback();
}

// The mark is set before the callback, and the sweep that called this deletes the source after the
// callback returns.
void CSelfDestructingTimeSource::Fire() {
    if (CountRepetition()) m_destroyPending = true;
    CallCallback();
}

// ---- The three roots ----

CTimeSource* TimeSource_Global() {
    return TheRoots().global;
}
CStatefulTimeSource* TimeSource_Game() {
    return TheRoots().game;
}
CTimeSource* TimeSource_CallLaterRoot() {
    return TheRoots().callLater;
}

// Calls between two frames add up on the roots: 4000 and then 5000 reach the children as 9000 at
// the next TimeSource_Update.
void TimeSource_AddRealTime(int64_t micros) {
    TimeSource_Global()->Tick(micros);
    TimeSource_CallLaterRoot()->Tick(micros);
}

void TimeSource_Update(int64_t frameMicros) {
    TimeSource_Game()->Tick(frameMicros);
    CTimeSource* roots[] = {TimeSource_Global(), TimeSource_Game(), TimeSource_CallLaterRoot()};
    for (CTimeSource* root : roots) {
        int64_t delta = root->m_tickDelta;
        // Called even for a delta of 0, since sources in frames advance once per call.
        for (CConfigurableTimeSource* child : root->m_children) child->Tick(delta);
        root->m_tickDelta = 0;
    }
    // Fires after all three trees have their time, so callbacks see every tree at the same frame.
    for (CTimeSource* root : roots) root->FireChildren();
}

int TimeSource_CountAll() {
    return TimeSource_Global()->CountDescendants() + TimeSource_Game()->CountDescendants() +
           TimeSource_CallLaterRoot()->CountDescendants();
}

CTimeSource* TimeSource_Find(int32_t id) {
    CTimeSource* found = TimeSource_Global()->FindById(id);
    if (!found) found = TimeSource_Game()->FindById(id);
    // The type test guards the cast: a root can be found here too, and has no destroy mark.
    if (found && found->Type() >= TIME_SOURCE_CONFIGURABLE &&
        static_cast<CConfigurableTimeSource*>(found)->m_destroyPending)
        return nullptr;
    return found;
}

// Deletes at once without looking for executing sources, so it must not run inside a source's
// callback. The roots stay and the id counter goes on, so old ids do not come back.
void TimeSource_DestroyAll() {
    CTimeSource* roots[] = {TimeSource_Global(), TimeSource_Game(), TimeSource_CallLaterRoot()};
    for (CTimeSource* root : roots) {
        root->RemoveChild(root);
        root->m_tickDelta = 0;  // time gathered for the last game is not handed to the next
    }
    TimeSource_Game()->SetStateTree(TIME_SOURCE_ACTIVE);
}
