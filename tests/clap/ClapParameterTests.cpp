// The thirteen parameters of the built Soothgage.clap through the host's clap.params calls: ids,
// descriptions, values and texts, host values through a flush, and hostile calls and events.

#include "CapturedStreams.h"
#include "ClapModule.h"
#include "ExpectedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

class ClapParameterTest : public ::testing::Test
{
protected:
    ClapParameterTest() { host.offer (CLAP_EXT_PARAMS, &host.params); }

    // Stops the test here, before any other call, when the factory refused this host and id (a
    // null record) or when init failed.
    void SetUp() override
    {
        ASSERT_TRUE (plugin);
        ASSERT_TRUE (plugin->init (plugin.get()));
    }

    const clap_plugin_params& params() const { return plugin.params(); }

    // On a refused call the zeroed record is returned and the failure is reported with the index
    // that caused it, so later checks compare against zeros rather than leftover memory.
    clap_param_info info (uint32_t index) const
    {
        clap_param_info result {};
        EXPECT_TRUE (params().get_info (plugin.get(), index, &result)) << index;
        return result;
    }

    // Finds the cookie by scanning every index and matching ids, so each scan also runs info's
    // expectation on all thirteen entries; null when no id matches.
    void* cookieOf (const char* identifier) const
    {
        for (uint32_t index = 0; index < expectedParameters.size(); ++index)
            if (const auto i = info (index); i.id == parameterIdOf (identifier))
                return i.cookie;

        return nullptr;
    }

    double value (const char* identifier) const
    {
        // Seeded with NaN so an answer that never writes the value fails every equality check
        // instead of passing by chance.
        auto result = notANumber;
        EXPECT_TRUE (params().get_value (plugin.get(), parameterIdOf (identifier), &result));
        return result;
    }

    std::string text (clap_id id, double normalised) const
    {
        // 64 bytes is more than any text these tests expect, so a cut text here would show up as a
        // mismatch.
        char buffer[64];
        EXPECT_TRUE (params().value_to_text (plugin.get(), id, normalised, buffer, sizeof (buffer))) << id << " " << normalised;
        return buffer;
    }

    double valueOf (clap_id id, const std::string& text) const
    {
        auto result = notANumber;
        EXPECT_TRUE (params().text_to_value (plugin.get(), id, text.c_str(), &result)) << id << " " << text;
        return result;
    }

    // Member order matters: the module is loaded and the host built before the plug-in is created
    // from them, and destruction runs in reverse, so the instance is destroyed before the host
    // goes and before the library is closed.
    ClapModule module { SOOTHGAGE_CLAP_BINARY };
    FakeHost host;
    ClapInstance plugin { module.create (host, soothgageId) };
    CapturedStreams streams;
};
} // namespace

TEST_F (ClapParameterTest, DescribesTheThirteenParametersUnderTheirHashedIds)
{
    ASSERT_EQ (params().count (plugin.get()), expectedParameters.size());
    std::set<void*> cookies;

    for (uint32_t index = 0; index < expectedParameters.size(); ++index)
    {
        const auto& e = expectedParameters[index];
        SCOPED_TRACE (e.identifier);
        const auto i = info (index);

        EXPECT_EQ (i.id, e.id);
        EXPECT_STREQ (i.name, e.name);
        EXPECT_STREQ (i.module, "");
        EXPECT_EQ (i.min_value, 0.0);
        EXPECT_EQ (i.max_value, 1.0);
        EXPECT_NEAR (i.default_value, e.defaultValue, 1e-7);
        // Only automatable, plus stepped for the stepped ones; any other flag, such as
        // modulatable, fails the check.
        EXPECT_EQ (i.flags, CLAP_PARAM_IS_AUTOMATABLE | (e.stepped ? CLAP_PARAM_IS_STEPPED : 0u));
        EXPECT_NE (i.cookie, nullptr);
        cookies.insert (i.cookie);

        // A fresh instance stands at its defaults.
        EXPECT_DOUBLE_EQ (value (e.identifier), i.default_value);
        EXPECT_EQ (text (e.id, i.default_value), e.defaultText);
    }

    // The set drops duplicates, so an equal size means no two parameters share a cookie.
    EXPECT_EQ (cookies.size(), expectedParameters.size());

    clap_param_info beyond {};
    // 13 equals the count, the first index out of bounds; the plug-in must refuse it and log
    // exactly this one message through the host.
    EXPECT_FALSE (params().get_info (plugin.get(), 13, &beyond));
    EXPECT_EQ (host.messages(), std::vector<std::string> { "called clap_plugin_params.info with an index out of bounds: 13 >= 13" });
}

TEST_F (ClapParameterTest, TextsOfValuesReadBackToTheSameTexts)
{
    struct Known
    {
        const char* identifier;
        double normalised;
        const char* text;
    };

    // Texts of values other than the current ones, at the ends and inside each range.
    const Known known[] = {
        { "TRACK_MODE", 0.0, "Fast" },          { "TRACK_MODE", 1.0, "Accurate" },
        { "SENSITIVITY", 0.25, "25 %" },        { "VELOCITY_SENS", 1.0, "100 %" },
        { "INPUT_GAIN", 0.0, "-24.0 dB" },      { "INPUT_GAIN", 1.0, "24.0 dB" },
        { "MIDI_OUT", 0.0, "Off" },             { "MPE_ENABLE", 0.0, "Off" },
        { "BEND_RANGE", 0.0, "+/-2 st" },       { "BEND_RANGE", 1.0, "+/-48 st" },
        { "SYNTH_ENABLE", 0.0, "Off" },         { "SYNTH_WAVE", 0.0, "Sine" },
        { "SYNTH_WAVE", 1.0, "Square" },        { "SYNTH_GAIN", 1.0, "6.0 dB" },
        { "DRY_GAIN", 1.0, "6.0 dB" },          { "OUTPUT_GAIN", 0.0, "-48.0 dB" },
        { "OUTPUT_GAIN", 1.0, "12.0 dB" },      { "BYPASS", 1.0, "On" },
    };

    for (const auto& k : known)
    {
        SCOPED_TRACE (std::string (k.identifier) + " " + k.text);
        EXPECT_EQ (text (parameterIdOf (k.identifier), k.normalised), k.text);
        EXPECT_NEAR (valueOf (parameterIdOf (k.identifier), k.text), k.normalised, 1e-6);
    }

    // Every parameter, across its range: the text of a value reads back as a value with that text.
    for (const auto& e : expectedParameters)
    {
        // Twenty-one points, 0.0, 0.05, … 1.0. The read-back value may differ from the point (a
        // stepped parameter snaps), but its text must be the same.
        for (int step = 0; step <= 20; ++step)
        {
            const auto normalised = step / 20.0;
            const auto shown = text (e.id, normalised);
            SCOPED_TRACE (std::string (e.identifier) + " " + std::to_string (normalised) + " " + shown);
            EXPECT_FALSE (shown.empty());
            EXPECT_EQ (text (e.id, valueOf (e.id, shown)), shown);
        }
    }

    // No conversion along the way may log anything, neither a failure nor a warning.
    EXPECT_TRUE (host.logged().empty());
}

TEST_F (ClapParameterTest, HostValuesFromAFlushReachTheProcessorAndAreNotSentBack)
{
    // SENSITIVITY and TRACK_MODE carry their cookies and BYPASS none, so both the cookie path and
    // the id lookup are exercised.
    const std::vector<clap_event_param_value> events { paramValueEvent (parameterIdOf ("SENSITIVITY"), 0.25, cookieOf ("SENSITIVITY")),
                                                       paramValueEvent (parameterIdOf ("BYPASS"), 1.0),
                                                       paramValueEvent (parameterIdOf ("TRACK_MODE"), 0.0, cookieOf ("TRACK_MODE")) };
    const auto apply = [this, &events] {
        // An output event here would mean the plug-in sent the host's own value back as if it were
        // a change of its own.
        const auto out = plugin.flush (events);
        EXPECT_EQ (out.size(), 0u) << "the plug-in echoed the host's own values";
    };

    // Inactive: the host flushes on its main thread.
    apply();
    EXPECT_EQ (value ("SENSITIVITY"), 0.25);
    EXPECT_EQ (value ("BYPASS"), 1.0);
    EXPECT_EQ (value ("TRACK_MODE"), 0.0);
    // The current value 0.25 must also show as its text, "25 %".
    EXPECT_EQ (text (parameterIdOf ("SENSITIVITY"), value ("SENSITIVITY")), "25 %");

    // Active: on its audio thread; a second flush with the same values changes nothing.
    ASSERT_TRUE (plugin->activate (plugin.get(), 44100.0, 32, 512));
    std::thread audioThread ([&] {
        // Registers this thread with the fake host so the flushes count as audio-thread calls of
        // an active plug-in.
        host.setAudioThread (std::this_thread::get_id());
        apply();
        apply();
    });
    audioThread.join();
    EXPECT_EQ (value ("SENSITIVITY"), 0.25);
    plugin->deactivate (plugin.get());

    // Host values must not make the plug-in ask for another flush.
    EXPECT_EQ (host.countCalls ("request_flush"), 0);
    EXPECT_EQ (host.messages(), std::vector<std::string> {});
}

TEST_F (ClapParameterTest, HostileParameterEventsChangeOnlyWhatTheyNameWithinTheRange)
{
    int foreignMemory = 0;

    struct Case
    {
        const char* what;
        clap_event_param_value event;
        // Any other value overwrites the header size the event was built with.
        uint32_t headerSize; // 0: the record's own
        double sensitivity, bypass;
    };

    const auto sensitivity = parameterIdOf ("SENSITIVITY");
    const auto unknown = 12345u;

    // Expected values after each case, starting from SENSITIVITY 0.5 and BYPASS 0.0: an unknown id
    // changes nothing, a cookie that does not belong to the id leaves the id in charge (0.75),
    // non-finite values are dropped, and out-of-range values are clamped, e.g. 1.5 to 1.0 and
    // -0.25 to 0.0.
    const Case cases[] = {
        { "unknown id", paramValueEvent (unknown, 0.9), 0, 0.5, 0.0 },
        { "unknown id with a parameter's cookie", paramValueEvent (unknown, 0.9, cookieOf ("SENSITIVITY")), 0, 0.5, 0.0 },
        { "another parameter's cookie", paramValueEvent (sensitivity, 0.75, cookieOf ("BYPASS")), 0, 0.75, 0.0 },
        { "a foreign cookie", paramValueEvent (sensitivity, 0.75, &foreignMemory), 0, 0.75, 0.0 },
        { "a wild cookie", paramValueEvent (sensitivity, 0.75, reinterpret_cast<void*> (uintptr_t { 0x10 })), 0, 0.75, 0.0 },
        { "NaN", paramValueEvent (sensitivity, notANumber), 0, 0.5, 0.0 },
        { "+infinity", paramValueEvent (sensitivity, infinity), 0, 0.5, 0.0 },
        { "-infinity", paramValueEvent (sensitivity, -infinity), 0, 0.5, 0.0 },
        { "above the range", paramValueEvent (sensitivity, 1.5), 0, 1.0, 0.0 },
        { "far above the range", paramValueEvent (sensitivity, 1e300), 0, 1.0, 0.0 },
        { "below the range", paramValueEvent (sensitivity, -0.25), 0, 0.0, 0.0 },
        { "a header shorter than the record", paramValueEvent (sensitivity, 0.9), sizeof (clap_event_header), 0.5, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Resets both parameters before each case so one case's result cannot leak into the next.
        plugin.flush ({ paramValueEvent (sensitivity, 0.5), paramValueEvent (parameterIdOf ("BYPASS"), 0.0) });

        auto event = c.event;

        if (c.headerSize != 0)
            event.header.size = c.headerSize;

        const auto out = plugin.flush ({ event });
        EXPECT_EQ (out.size(), 0u);
        EXPECT_EQ (value ("SENSITIVITY"), c.sensitivity);
        EXPECT_EQ (value ("BYPASS"), c.bypass);
    }

    // An event of another event space is not a parameter value, whatever its type says.
    auto otherSpace = paramValueEvent (sensitivity, 0.9);
    // Not the core event space, so the event's type field must not be read as a parameter value.
    otherSpace.header.space_id = 1;
    plugin.flush ({ otherSpace });
    EXPECT_EQ (value ("SENSITIVITY"), 0.5);
    // Across all cases nothing was written through the foreign cookie.
    EXPECT_EQ (foreignMemory, 0);
}

TEST_F (ClapParameterTest, HostileParameterCallsAreRefusedOrKeptInsideTheHostsBuffers)
{
    const auto sensitivity = parameterIdOf ("SENSITIVITY");
    auto number = 0.0;

    // Each refused call logs one message, in call order; the list below checks all five together.
    EXPECT_FALSE (params().get_value (plugin.get(), 12345, &number));
    EXPECT_FALSE (params().text_to_value (plugin.get(), 12345, "50 %", &number));
    EXPECT_FALSE (params().text_to_value (plugin.get(), sensitivity, nullptr, &number));
    EXPECT_FALSE (params().text_to_value (plugin.get(), sensitivity, "50 %", nullptr));
    EXPECT_FALSE (params().get_value (plugin.get(), sensitivity, nullptr));
    EXPECT_EQ (host.messages(),
               (std::vector<std::string> { "clap_plugin_params.value called with invalid param_id: 12345",
                                           "clap_plugin_params.text_to_value called with invalid param_id: 12345",
                                           "clap_plugin_params.text_to_value called with a null display pointer",
                                           "clap_plugin_params.text_to_value called with a null value pointer",
                                           "clap_plugin_params.value called with a null value pointer" }));

    // Texts that are no value read as each parameter's own fallback, never as something outside
    // 0..1; bytes that are not UTF-8 are refused before anything reads them as text.
    for (const auto& e : expectedParameters)
    {
        for (const char* nonsense : { "", "dB", "nan", "inf", "-inf", "1e999 %", "-1e999", "0x7f", "\xc3\xa9" })
        {
            // NaN fails both comparisons, so an answer that reports success without writing a
            // value is caught by the range check.
            number = notANumber;
            ASSERT_TRUE (params().text_to_value (plugin.get(), e.id, nonsense, &number)) << e.identifier << " " << nonsense;
            EXPECT_TRUE (number >= 0.0 && number <= 1.0) << e.identifier << " " << nonsense << " read as " << number;
        }

        // Five malformed byte sequences; each must be refused before parsing and leave the value
        // as it was.
        for (const char* notUtf8 : { "\xff\xfe", "O\xe2\x82", "\xc3", "\xed\xa0\x80", "\xc0\xaf" })
        {
            // The -1.0 seed shows whether the refused call wrote anything, and clearing the log
            // lets each refusal be checked against exactly one message.
            number = -1.0;
            host.clearLog();
            EXPECT_FALSE (params().text_to_value (plugin.get(), e.id, notUtf8, &number)) << e.identifier;
            EXPECT_EQ (number, -1.0);
            EXPECT_EQ (host.messages(),
                       std::vector<std::string> { "clap_plugin_params.text_to_value called with a text that is not UTF-8" });
        }
    }

    // The text goes into the host's buffer of the size it gives, cut and always terminated; a
    // buffer with no room for a character is refused untouched.
    struct TextCase
    {
        double normalised;
        uint32_t size;
        bool answered;
        const char* text;
    };

    // "50 %" needs five bytes with its terminator: four bytes give "50 ", two give "5", and one
    // leaves room only for the terminator, so the call is refused. Non-finite values are refused,
    // and out-of-range ones are clamped, so 1.5 shows as "100 %" and -2.0 as "0 %".
    const TextCase textCases[] = {
        { 0.5, 0, false, nullptr },   { 0.5, 1, false, nullptr },    { 0.5, 2, true, "5" },
        { 0.5, 4, true, "50 " },      { 0.5, 5, true, "50 %" },      { 0.5, 64, true, "50 %" },
        { notANumber, 64, false, nullptr },  { infinity, 64, false, nullptr }, { -infinity, 64, false, nullptr },
        { 1.5, 64, true, "100 %" },   { -2.0, 64, true, "0 %" },     { 1e300, 64, true, "100 %" },
    };

    for (const auto& c : textCases)
    {
        SCOPED_TRACE (std::to_string (c.normalised) + " into " + std::to_string (c.size) + " bytes");
        char buffer[80];
        // Filling with '#' exposes any byte written past the given size, and any write at all on a
        // refused call; 80 bytes leave room to check the byte just past the largest size, 64.
        std::memset (buffer, '#', sizeof (buffer));

        EXPECT_EQ (params().value_to_text (plugin.get(), sensitivity, c.normalised, buffer, c.size), c.answered);

        if (c.answered)
        {
            EXPECT_STREQ (buffer, c.text);
            // buffer[c.size] is the first byte outside the host's buffer, so it must still hold
            // '#'.
            EXPECT_EQ (buffer[c.size], '#') << "written past the host's buffer";
        }
        else
        {
            EXPECT_EQ (buffer[0], '#');
        }
    }
}
