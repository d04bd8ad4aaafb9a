/*
 * Dispatches events straight at instances of a three-object family and checks which handlers ran,
 * on which instance, and what the global event variables held meanwhile. The handlers from the
 * support code record themselves in g_calls, and g_onCall then lets a test act from inside a
 * running handler, which is how nested dispatches and escaping errors are produced. Much of the
 * checking concerns what is left afterwards: the event variables, the depth and the error context
 * must return to their idle values. Those variables and the installed error handlers are global,
 * so a test that swaps a handler puts the earlier one back.
 */
#include <stdexcept>

#include "runtime/core/error_report.h"
#include "runtime/core/gc.h"
#include "runtime/host/error_runtime.h"
#include "runtime/host/tests/events_test_support.h"

using namespace events_test;

namespace {

// 0 G: step (a).  1 P (child of G): step (b), alarm 0 (c), other 10 (d).  2 C (child of P): create (e).
class DispatchTest : public RoomEventsTest {
protected:
    void SetUp() override {
        RoomEventsTest::SetUp();
        ASSERT_TRUE(LoadObjects({Obj("G", -1, {{3, 0, A}}), Obj("P", 0, {{3, 0, B}, {2, 0, C}, {7, 10, D}}),
                                 Obj("C", 1, {{0, 0, E}})}));
    }
};

TEST_F(DispatchTest, HandlerRunsWithItsOwnerAsEventObjectAndEventInheritedClimbs) {
    CInstance* c = Make(2);
    CInstance* other = Make(0);
    // event_inherited from the running handler: the parent of the event object.
    static std::vector<std::string> contexts;
    contexts.clear();
    g_onCall = [](const char* name, CInstance* self) {
        const ErrorContext& e = g_ErrorContext;
        contexts.push_back(std::to_string(e.eventObject) + "/" + std::to_string(e.eventType) + "/" +
                           std::to_string(e.eventNumber));
        if (std::string(name) != "kxl_Object_b") return;
        // The climb starts from the event object, not from self's own object. Self is of object 2,
        // whose parent is 1, so climbing from self would find handler b again without end; from
        // event object 1 the parent is 0, and handler a runs.
        PerformEvent(self, self, Object_FindByIndex(g_EventObject)->m_parentIndex, g_EventType,
                     g_EventNumber);
    };
    // Object 2 has no step of its own, so the search goes on to its parent, object 1, and that
    // index becomes the event object.
    PerformEvent(c, other, 2, 3, 0);
    ASSERT_EQ(g_calls.size(), 2u);
    const Call& step = g_calls[0];
    EXPECT_EQ(step.handler, "kxl_Object_b");
    EXPECT_EQ(step.self, c->m_id);
    EXPECT_EQ(step.other, other->m_id);
    EXPECT_EQ(step.eventObject, 1) << "the object that defined the inherited handler";
    EXPECT_EQ(step.eventType, 3);
    EXPECT_EQ(step.depth, 1);
    EXPECT_EQ(g_calls[1].handler, "kxl_Object_a");
    EXPECT_EQ(g_calls[1].eventObject, 0);
    EXPECT_EQ(g_calls[1].self, c->m_id);
    EXPECT_EQ(g_calls[1].depth, 2);
    EXPECT_EQ(g_EventObject, -1);
    EXPECT_EQ(g_EventType, -1);
    EXPECT_EQ(Event_Depth(), 0);
    // The error reporter knows where each handler runs.
    EXPECT_EQ(contexts, (std::vector<std::string>{"1/3/0", "0/3/0"}));
    // The error context rests at event type 0, whereas g_EventType rests at -1.
    EXPECT_EQ(g_ErrorContext.eventObject, -1);
    EXPECT_EQ(g_ErrorContext.eventType, 0);

    g_calls.clear();
    g_onCall = nullptr;
    PerformEvent(c, c, 2, 3, 1);   // no handler
    PerformEvent(c, c, 42, 3, 0);  // no object
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(DispatchTest, PendingRoomChangeLetsOnlyPersistentThingsThrough) {
    struct Case {
        int32_t type, number;
        bool selfPersistent, roomPersistent, runs;
    } cases[] = {
        {3, 0, true, true, false},    // step never
        {2, 0, true, false, true},    // alarm on a persistent instance
        {2, 0, false, false, false},  // ... not on a plain one in a plain room
        {2, 0, false, true, true},    // ... but in a persistent room
        {7, 10, true, false, true},   // other
        {12, 0, false, false, true},  // clean-up always
    };
    CObject* p = Object_FindByIndex(1);
    // No object here defines event type 12, so the alarm's handler is entered under that key as
    // well; without it the clean-up row would find nothing to run.
    p->m_pEvents->Insert(Event_Key(12, 0), p->GetEvent(2, 0));
    CInstance* self = Make(1);
    // A room index here means that a change is pending; -1 means that none is.
    g_NewRoom = 3;
    for (const Case& c : cases) {
        g_calls.clear();
        // The same instance serves all the rows, so the flag has to be cleared as well as set, or
        // one row's persistence would carry into the next.
        if (c.selfPersistent)
            self->m_instanceFlags |= INSTANCE_PERSISTENT;
        else
            self->m_instanceFlags &= ~INSTANCE_PERSISTENT;
        m_room.m_persistent = c.roomPersistent;
        PerformEvent(self, self, 1, c.type, c.number);
        EXPECT_EQ(g_calls.size(), c.runs ? 1u : 0u) << c.type << " " << c.selfPersistent << c.roomPersistent;
    }
    // PerformEventDirect skips the room-change check; PerformEventAll does nothing at all.
    g_calls.clear();
    m_room.m_persistent = false;
    // This is the step that the first row saw held back, now on an instance and in a room that are
    // not persistent.
    PerformEventDirect(self, self, 1, 3, 0);
    EXPECT_EQ(g_calls.size(), 1u);
    PerformEventAll(2, 0);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(DispatchTest, CleanUpWaitsWhileASuppressedErrorIsPending) {
    CObject* p = Object_FindByIndex(1);
    p->m_pEvents->Insert(Event_Key(12, 0), p->GetEvent(2, 0));
    CInstance* self = Make(1);
    ErrorSuppressScope suppress;
    g_ErrorPending = true;
    PerformEvent(self, self, 1, 12, 0);
    EXPECT_TRUE(g_calls.empty());
    // The error is still pending, yet a step runs: the hold applies to the clean-up event and not
    // to dispatch as a whole.
    PerformEvent(self, self, 1, 3, 0);
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(DispatchTest, ThirtySecondNestedDispatchRunsAndTheNextIsReported) {
    CInstance* self = Make(1);
    // Every handler dispatches its own event again, so nothing but the depth limit ends the
    // recursion.
    g_onCall = [](const char*, CInstance* s) { PerformEvent(s, s, 1, 3, 0); };
    PerformEvent(self, self, 1, 3, 0);
    EXPECT_EQ(g_calls.size(), 32u);
    EXPECT_EQ(g_calls.back().depth, 32);
    // The 33rd dispatch reports and runs no handler. The raise handler in force here returns, so
    // the 32 handlers below it finish normally and the error is captured once.
    ASSERT_EQ(g_capturedErrors.size(), 1u);
    EXPECT_EQ(g_capturedErrors[0],
              "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    EXPECT_EQ(Event_Depth(), 0);
    EXPECT_EQ(g_EventObject, -1);
}

TEST_F(DispatchTest, AnErrorUnwindingThroughHandlersUndoesEveryDispatch) {
    CInstance* self = Make(1);
    ErrorRaiseHandler previous =
        Error_SetRaiseHandler([](const char* message) { throw std::runtime_error(message); });
    static std::string escaped;
    escaped.clear();
    EventErrorHandler before = Event_SetUnhandledHandler([](std::exception_ptr error) {
        try {
            // An exception_ptr cannot be read directly; it is rethrown here to get at its message.
            std::rethrow_exception(error);
        } catch (const std::runtime_error& e) {
            escaped = e.what();
        }
    });
    // Set before the dispatch to show both halves of the rule: handlers start with it false, and
    // the caller's true is back after the error has unwound.
    g_ArgumentRelative = true;
    g_onCall = [](const char*, CInstance* s) {
        EXPECT_FALSE(g_ArgumentRelative);
        PerformEvent(s, s, 1, 3, 0);
    };
    PerformEventSafe(self, self, 3, 0);
    Event_SetUnhandledHandler(before);
    Error_SetRaiseHandler(previous);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(escaped.rfind("PerformEvent recursion depth failure", 0), 0u);
    EXPECT_EQ(g_calls.size(), 32u);
    EXPECT_EQ(Event_Depth(), 0);
    EXPECT_EQ(g_EventObject, -1);
    EXPECT_EQ(g_EventType, -1);
    EXPECT_EQ(g_EventNumber, 0);
    EXPECT_TRUE(g_ArgumentRelative);
    g_ArgumentRelative = false;
    PerformEventSafe(nullptr, self, 3, 0);  // a null instance does nothing
}

TEST_F(DispatchTest, SelfThatIsNoInstanceIsReported) {
    QVObjectBase* notAnInstance = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    CInstance* self = reinterpret_cast<CInstance*>(notAnInstance);
    PerformEvent(self, self, 1, 7, 10);  // the test's raise handler returns, so this one runs
    ASSERT_EQ(g_capturedErrors.size(), 1u);
    EXPECT_EQ(g_capturedErrors[0], "Attempt to dispatch event on non-instance object");
    {
        ErrorSuppressScope suppress;
        // With a room change pending, the alarm would need a persistence check, which has no
        // instance to read here. The alarm does not run, which is why the trace below holds just
        // the two other events.
        g_NewRoom = 4;
        PerformEvent(self, self, 1, 2, 0);  // the persistence check does not read it as an instance
        EXPECT_TRUE(suppress.Pending());
        g_NewRoom = -1;
        PerformEvent(self, self, 1, 3, 0);  // under suppression the dispatch goes on
    }
    // The -1 is the id recorded for a self that is no instance. The captured count stays at 1
    // because errors under suppression are left pending in the scope and do not reach the raise
    // handler.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"d:-1", "b:-1"}));
    EXPECT_EQ(g_capturedErrors.size(), 1u);
    // No self at all: reported, and no handler runs with it.
    g_calls.clear();
    PerformEvent(nullptr, nullptr, 1, 3, 0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(g_capturedErrors.size(), 2u);
    // Unregistering comes before the delete, since the collector would otherwise be left with a
    // pointer to freed memory.
    GC_UnregisterObject(notAnInstance);
    delete notAnInstance;
}

TEST_F(DispatchTest, EventAllWalksActiveInstancesAndSkipsTheGoneOnes) {
    CInstance* a = Make(1);
    CInstance* gone = Make(1);
    CInstance* b = Make(2);
    CInstance* off = Make(1);
    CInstance* managed = Make(1);
    gone->m_instanceFlags |= INSTANCE_DESTROYED;
    off->m_instanceFlags |= INSTANCE_DEACTIVATED;
    managed->m_instanceFlags |= INSTANCE_AWAITING_MANAGED_DESTROY;
    PerformEventAll(3, 0);
    // The flagged instances are still in the room when the walk meets them. Both survivors show
    // handler b because object 2 inherits its step from object 1.
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"b:" + std::to_string(a->m_id), "b:" + std::to_string(b->m_id)}));
    g_pCurrentRoom = nullptr;
    g_calls.clear();
    PerformEventAll(3, 0);
    PerformEvent(a, a, 1, 3, 0);
    EXPECT_TRUE(g_calls.empty()) << "no current room: nothing runs";
    g_pCurrentRoom = &m_room;
}

TEST_F(DispatchTest, TimelineMomentSetsItsOwnEventVariables) {
    CInstance* self = Make(2);
    static CEvent* moment;
    // Object 1's user event stands in as the moment's code. The variable is static so that the
    // lookup lambda can use it without a capture.
    moment = Object_FindByIndex(1)->GetEvent(7, 10);
    TimelineMomentLookup previous = Event_SetTimelineLookup([](int32_t timeline, int32_t index) {
        TimelineMomentInfo info;
        if (timeline == 5 && index == 1) info = {true, reinterpret_cast<uintptr_t>(moment), 30};
        // This moment is found but its entry is 0, which differs from timeline 6, where the lookup
        // returns an untouched info; neither runs a handler.
        if (timeline == 5 && index == 2) info = {true, 0, 60};
        return info;
    });
    PerformTimelineMoment(self, self, 5, 1);
    PerformTimelineMoment(self, self, 5, 2);  // no entry
    PerformTimelineMoment(self, self, 6, 1);  // no timeline
    ASSERT_EQ(g_calls.size(), 1u);
    // During a moment the event variables hold 100000 as the type, the moment's 30 as the number
    // and the timeline's index, 5, as the object.
    EXPECT_EQ(g_calls[0].eventType, 100000);
    EXPECT_EQ(g_calls[0].eventNumber, 30);
    EXPECT_EQ(g_calls[0].eventObject, 5);
    EXPECT_EQ(g_calls[0].depth, 0) << "moments do not count towards the depth";
    EXPECT_EQ(g_EventType, -1);
    // A pending room change stops a moment that ran before, so the count stays at 1.
    g_NewRoom = 2;
    PerformTimelineMoment(self, self, 5, 1);
    EXPECT_EQ(g_calls.size(), 1u);
    Event_SetTimelineLookup(previous);
}

}  // namespace
