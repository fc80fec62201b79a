// The editor window from inside the plug-in: the editor's own resizes reaching the host, the
// host context taken from the editor before it goes, and the editor opened and closed in the
// host's window again and again while the host's audio thread has the plug-in process blocks.

#include "EditorProbe.h"
#include "HostWindow.h"
#include "ProcessCall.h"
#include "WrapperFixture.h"

#include "editor/EditorInspector.h"
#include "processor/ParameterIds.h"
#include "support/Signals.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
using Calls = std::vector<std::string>;

std::string resizeRequest (int width, int height)
{
    return "request_resize " + std::to_string (width) + " " + std::to_string (height);
}

class ClapEditorWindowTest : public WrapperFixture
{
protected:
    ClapEditorWindowTest() { host.offer (CLAP_EXT_GUI, &host.gui); }

    // The window's size as the plug-in reports it.
    juce::Point<int> size() const
    {
        uint32_t width = 0, height = 0;
        EXPECT_TRUE (plugin.gui().get_size (plugin.get(), &width, &height));
        return { static_cast<int> (width), static_cast<int> (height) };
    }
};
} // namespace

TEST_F (ClapEditorWindowTest, TheEditorsOwnResizesReachTheHostAtEveryScale)
{
    // A host that answers a request by setting the size from inside it.
    host.onRequestResize = [this] (uint32_t width, uint32_t height) {
        EXPECT_TRUE (plugin.gui().set_size (plugin.get(), width, height));
    };

    ASSERT_TRUE (plugin.gui().create (plugin.get(), CLAP_WINDOW_API_X11, false));
    auto& editor = *processor().getActiveEditor();

    for (const auto scale : { 1, 2 })
    {
        SCOPED_TRACE (scale);
        host.clearCalls();
        ASSERT_TRUE (plugin.gui().set_scale (plugin.get(), scale));
        EXPECT_EQ (host.calls(), Calls { resizeRequest (720 * scale, 470 * scale) });

        // The window grows with the scale; the editor keeps its own size in its own units.
        EXPECT_EQ (size(), juce::Point<int> (720 * scale, 470 * scale));
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 720, 470));

        // Dragged with its resize corner far beyond its limits, it stops at them; the host is asked
        // once for the scaled size and the window follows.
        host.clearCalls();
        editor.setBoundsConstrained ({ 0, 0, 3000, 2000 });
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 1440, 940));
        EXPECT_EQ (host.calls(), Calls { resizeRequest (1440 * scale, 940 * scale) });
        EXPECT_EQ (size(), juce::Point<int> (1440 * scale, 940 * scale));

        // A size it already has asks nothing.
        host.clearCalls();
        editor.setSize (1440, 940);
        EXPECT_TRUE (host.calls().empty());

        editor.setSize (720, 470);
        EXPECT_EQ (host.calls(), Calls { resizeRequest (720 * scale, 470 * scale) });
        EXPECT_EQ (editor.getBounds(), juce::Rectangle<int> (0, 0, 720, 470));
    }

    EXPECT_TRUE (host.logged().empty());
}

TEST (ClapEditorHostContext, IsTakenFromTheEditorBeforeTheEditorGoes)
{
    for (const auto closedByHost : { true, false })
    {
        SCOPED_TRACE (closedByHost ? "gui destroyed" : "plug-in destroyed with its gui");
        FakeHost host;
        EditorProbe::Record record;
        auto* probe = new EditorProbe (record);
        auto plugin = wrapperInstance (host, std::unique_ptr<juce::AudioProcessor> (probe));
        ASSERT_TRUE (plugin->init (plugin.get()));
        ASSERT_TRUE (plugin.gui().create (plugin.get(), CLAP_WINDOW_API_X11, false));
        EXPECT_NE (probe->getActiveEditor()->getHostContext(), nullptr);

        if (closedByHost)
            plugin.gui().destroy (plugin.get());
        else
            plugin.destroy();

        EXPECT_EQ (record.editorsDeleted, 1);
        EXPECT_FALSE (record.contextReachableWhileDeleted);
    }
}

namespace
{
// The host's audio thread: starts processing, then has the plug-in process blocks, with host
// automation in every eighth, until it is told to stop.
class AudioThread
{
public:
    AudioThread (const ClapInstance& p, FakeHost& host) : plugin (p)
    {
        EXPECT_TRUE (plugin->activate (plugin.get(), sampleRate, 32, blockSize));
        thread = std::thread ([this] { run(); });
        host.setAudioThread (thread.get_id());
        started = true;
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
        plugin->deactivate (plugin.get());
    }

    std::atomic<int> blocks { 0 }, failedBlocks { 0 };

private:
    void run()
    {
        while (! started)
            std::this_thread::yield();

        plugin->start_processing (plugin.get());

        // A3 in every block: the tracker reads it, and the panel gets one reading a block.
        const auto input = TestSignals::tone (sampleRate, blockSize, TestSignals::noteHz (57.0), 0.4f);
        const auto sensitivity = parameterIdOf (ParameterIds::SENSITIVITY);
        ProcessCall call (blockSize);

        for (auto block = 0; running; ++block)
        {
            for (size_t channel = 0; channel < 2; ++channel)
                std::copy (input.begin(), input.end(), call.input (0, channel));

            call.in.clear();
            call.out.clear();

            if (block % 8 == 0)
                call.in.push (paramValueEvent (sensitivity, (block % 100) / 100.0).header);

            call.record (blockSize);
            failedBlocks += call.process (plugin.get()) == CLAP_PROCESS_ERROR ? 1 : 0;
            ++blocks;
        }

        plugin->stop_processing (plugin.get());
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr uint32_t blockSize = 256;

    const ClapInstance& plugin;
    std::atomic<bool> started { false }, running { true };
    std::thread thread;
};
} // namespace

TEST_F (ClapEditorWindowTest, OpensAndClosesInTheHostsWindowWhileBlocksAreProcessed)
{
    const auto window = HostWindow::open (720, 470);

    if (window == nullptr)
        GTEST_SKIP() << "no X display to embed the editor in (tools/test.sh starts a virtual one)";

    host.onRequestResize = [&window] (uint32_t width, uint32_t height) { window->resize (width, height); };
    const auto parent = window->clapWindow();
    const auto& gui = plugin.gui();
    AudioThread audio (plugin, host);

    for (auto round = 0; round < 12; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (gui.create (plugin.get(), CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE (gui.set_scale (plugin.get(), round % 3 == 2 ? 2.0 : 1.0));
        ASSERT_TRUE (gui.set_parent (plugin.get(), &parent));
        EXPECT_TRUE (gui.show (plugin.get()));

        // Every other editor is closed at once; the others run until their own timer has shown a
        // reading from the audio thread, in a window the host can see.
        if (round % 2 == 0)
        {
            const PluginEditorInspector inspect (*processor().getActiveEditor());
            EXPECT_TRUE (plugin.fireTimersUntil (host, [&] {
                const auto children = window->children();
                return children.size() == 1 && children[0].viewable
                       && inspect.latencyLabel().getText().startsWith ("LAT ");
            }));
        }

        gui.destroy (plugin.get());
    }

    EXPECT_TRUE (plugin.fireTimersUntil (host, [&] { return window->children().empty(); }));
    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_EQ (audio.failedBlocks.load(), 0);
    EXPECT_EQ (processor().getActiveEditor(), nullptr);
    EXPECT_TRUE (host.logged().empty());
}
