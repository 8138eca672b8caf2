// Values that reach the editor on other threads are shown on the main thread only,
// the latest per knob, and never touch a control from the other thread.
#include "ZrEditorFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace ZrEditorFixture;

namespace {

using ThreadedEditorTest = EditorTest;

template <class F>
void onAnotherThread(F f)
{
    std::thread worker(f);
    worker.join();
}

TEST_F(ThreadedEditorTest, ValuesFromAnotherThreadWaitForTheMainThread)
{
    open();
    editor->idle();
    onAnotherThread([this] {
        effect->setParameter(0, 0.3f);
        effect->setParameter(0, 0.8f); // the latest wins
        effect->setParameter(2, 0.3f);
        effect->setParameter(3, 1.f); // no knob
    });
    EXPECT_EQ(effect->getParameter(0), 0.8f);
    EXPECT_EQ(editor->mainKnob->getValue(), 0.5f) << "not applied on the other thread";
    EXPECT_EQ(editor->resoKnob->getValue(), 0.5f);
    editor->idle();
    EXPECT_EQ(editor->mainKnob->getValue(), 0.8f);
    EXPECT_EQ(editor->resoKnob->getValue(), 0.3f);
    EXPECT_EQ(editor->driveKnob->getValue(), 0.f);
    EXPECT_EQ(readOut(), "796") << "the read-out follows in the same idle";
    EXPECT_TRUE(Host::calls.empty()) << "nothing echoed to the host";
}

TEST_F(ThreadedEditorTest, ALaterValueOnTheMainThreadWins)
{
    open();
    onAnotherThread([this] { editor->setParameter(1, 0.9f); });
    editor->setParameter(1, 0.1f);
    editor->idle();
    EXPECT_EQ(editor->driveKnob->getValue(), 0.1f);
}

TEST_F(ThreadedEditorTest, ValuesHandedOverWhileClosedAreNotAppliedLater)
{
    onAnotherThread([this] { editor->setParameter(0, 0.9f); }); // the effect still holds 0.5
    open();
    editor->idle();
    EXPECT_EQ(editor->mainKnob->getValue(), 0.5f);
    editor->close();
    onAnotherThread([this] { effect->setParameter(0, 0.2f); });
    editor->idle(); // closed: nothing happens
    open();
    EXPECT_EQ(editor->mainKnob->getValue(), 0.2f) << "taken from the effect at open";
}

// On the thread that opened the editor, a value set while another thread holds the kit
// does not wait for the kit (a host may process audio on that thread): it is handed
// over and shown at the next idle.
TEST_F(ThreadedEditorTest, AValueOnTheOpeningThreadDoesNotWaitForTheKit)
{
    open();
    editor->idle();
    // Waits until `done`, for about ten seconds at most; its last answer.
    auto waitUntil = [](const std::atomic<bool>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        return done.load();
    };
    std::atomic<bool> held{false};
    std::atomic<bool> set{false};
    bool heldLong = false;
    std::thread other([&] {
        VSTGUI::KitLock hold;
        held = true;
        // Lets go once the value is set, or after a long while: a setParameter that
        // waits for the kit returns then.
        heldLong = !waitUntil(set);
    });
    waitUntil(held);
    effect->setParameter(0, 0.8f);
    set = true;
    other.join();
    EXPECT_FALSE(heldLong) << "setParameter waited for the thread that held the kit";
    EXPECT_EQ(editor->mainKnob->getValue(), 0.5f) << "shown without the kit";
    editor->idle();
    EXPECT_EQ(editor->mainKnob->getValue(), 0.8f);
}

// Both sides at once: the host's threads set values while the main thread idles.
TEST_F(ThreadedEditorTest, SettingWhileTheMainThreadIdles)
{
    open();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i <= 2000; ++i)
            effect->setParameter(i % 3, static_cast<float>(i % 100) / 100.f);
        effect->setParameter(0, 0.25f);
        effect->setParameter(1, 0.75f);
        effect->setParameter(2, 0.125f);
        done.store(true);
    });
    while (!done.load())
        editor->idle();
    audio.join();
    editor->idle();
    EXPECT_EQ(editor->mainKnob->getValue(), 0.25f);
    EXPECT_EQ(editor->driveKnob->getValue(), 0.75f);
    EXPECT_EQ(editor->resoKnob->getValue(), 0.125f);
}

} // namespace
