// The gate that keeps output commands and jobs from running inside one another, with real
// nested event loops standing in for the modal preview.

#include "certificate/CommandGate.h"
#include "store/Errors.h"
#include "tests/support/EventLoop.h"
#include "tests/support/MessageRecorder.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using lbtest::processEventsFor;

TEST(CommandGate, RunsAtOnceWhenIdleAndQueuesInArrivalOrderOtherwise)
{
    CommandGate gate;
    QStringList order;
    gate.RunOrDefer([&] {
        order << QStringLiteral("A begins");
        gate.RunOrDefer([&] {
            order << QStringLiteral("B");
            gate.RunOrDefer([&] { order << QStringLiteral("D"); });   // queued by queued work
        });
        gate.RunOrDefer([&] { order << QStringLiteral("C"); });
        EXPECT_TRUE(gate.Busy());
        EXPECT_EQ(gate.PendingCount(), 2);
        processEventsFor(30);   // a modal window's loop: nothing runs inside A
        order << QStringLiteral("A ends");
    });
    EXPECT_EQ(order, (QStringList {"A begins", "A ends"}));
    EXPECT_FALSE(gate.Busy());

    processEventsFor(50);
    EXPECT_EQ(order, (QStringList {"A begins", "A ends", "B", "C", "D"}));
    EXPECT_EQ(gate.PendingCount(), 0);
}

TEST(CommandGate, WorkArrivingBeforeTheQueueHasDrainedWaitsBehindIt)
{
    CommandGate gate;
    QStringList order;
    gate.RunOrDefer([&] { gate.RunOrDefer([&] { order << QStringLiteral("waited"); }); });
    // The running work has ended; what waited runs from the event loop. What comes in before
    // then (the next datagram of the same job) must not overtake it.
    EXPECT_FALSE(gate.Busy());
    gate.RunOrDefer([&] { order << QStringLiteral("later"); });
    EXPECT_TRUE(order.isEmpty());
    processEventsFor(50);
    EXPECT_EQ(order, (QStringList {"waited", "later"}));
}

TEST(CommandGate, QueuedWorkDoesNotRunInsideTheNestedLoopOfOtherQueuedWork)
{
    CommandGate gate;
    QStringList order;
    gate.Defer([&] {
        order << QStringLiteral("B begins");
        QTimer::singleShot(5, [&] { gate.RunOrDefer([&] { order << QStringLiteral("C"); }); });
        processEventsFor(40);
        order << QStringLiteral("B ends");
    });
    EXPECT_TRUE(order.isEmpty());   // Defer never runs at once
    processEventsFor(100);
    EXPECT_EQ(order, (QStringList {"B begins", "B ends", "C"}));
}

TEST(CommandGate, HoldKeepsWorkWaitingUntilItEnds)
{
    CommandGate gate;
    QStringList order;
    {
        CommandGate::Hold hold(gate);
        gate.RunOrDefer([&] { order << QStringLiteral("job"); });
        processEventsFor(20);
        EXPECT_TRUE(order.isEmpty());
        order << QStringLiteral("held work ends");
    }
    processEventsFor(30);
    EXPECT_EQ(order, (QStringList {"held work ends", "job"}));
}

TEST(CommandGate, ErrorsOfImmediateWorkReachTheCallerAndOfQueuedWorkTheErrorDisplay)
{
    lbtest::MessageRecorder messages;
    CommandGate gate;
    QObject::connect(&gate, &CommandGate::QueuedWorkFailed, [](const QString &text) { lb::showStandardError(text); });
    QStringList order;

    EXPECT_THROW(gate.RunOrDefer([] { throw EReportError(QStringLiteral("sofort")); }), EReportError);
    EXPECT_FALSE(gate.Busy());

    gate.RunOrDefer([&] {
        gate.RunOrDefer([] { throw EABSError(QStringLiteral("Tabelle fehlt")); });
        gate.RunOrDefer([&] { order << QStringLiteral("after the error"); });
    });
    messages.onMessage = [&](const lb::UserMessage &) {
        EXPECT_TRUE(gate.Busy());   // nothing starts while the error box is open
        processEventsFor(20);
        order << QStringLiteral("box closed");
    };
    processEventsFor(80);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.messages()[0].text, QStringLiteral("Tabelle fehlt"));
    EXPECT_EQ(messages.messages()[0].icon, lb::MessageIcon::Error);
    EXPECT_EQ(order, (QStringList {"box closed", "after the error"}));
    EXPECT_FALSE(gate.Busy());
}

}   // namespace
