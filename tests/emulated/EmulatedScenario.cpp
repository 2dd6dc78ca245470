/*
 * Turns a command line into a list of timed device steps, and those steps back into log text.
 * parse() walks the arguments, hands a timed option's value to addStep(), and sorts the result by
 * time. addStep() splits the value at colons and passes the fields to small readers that return an
 * empty optional for text they refuse, so bad input becomes a problem text and not a step with a
 * guessed value. The first problem ends the reading.
 */
#include "emulated/EmulatedScenario.h"

#include "foundation/ModuleIndex.h"
#include "support/DeviceState.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// Whole or fractional seconds become rounded milliseconds: "1.5" gives 1500. Signs and exponents
// are refused by the character check, so a result is not negative.
std::optional<int> millisecondsFrom (const juce::String& seconds)
{
    const auto text = seconds.trim();
    if (text.isEmpty() || ! text.containsOnly ("0123456789."))
        return std::nullopt;
    const auto value = text.getDoubleValue();
    // The limit of one day keeps the result well inside an int: 86400 s is 86,400,000 ms. Even a
    // factory reset at the limit that lasts another day stays in range at 172,800,000 ms.
    if (! std::isfinite (value) || value > 24.0 * 3600.0)
        return std::nullopt;
    return (int) std::lround (value * 1000.0);
}

// Reads an unsigned decimal within an inclusive range; "-1" already fails on its minus sign.
std::optional<int> integerIn (const juce::String& text, int lowest, int highest)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789"))
        return std::nullopt;
    // Read as 64 bits so that a number too big for an int is compared as it is: 4294967296 is
    // refused as above the highest value and does not wrap round to 0.
    const auto value = trimmed.getLargeIntValue();
    if (value < lowest || value > highest)
        return std::nullopt;
    return (int) value;
}

/** A module's index 0 to 8 or its name (FX1, ..., RVB). */
std::optional<int> moduleFrom (const juce::String& text)
{
    // Names are tried first and in upper case, so "fx1" works too. Text that is no module name
    // falls through to the index.
    if (const auto byName = moduleIndexOf (text.trim().toUpperCase()); byName >= 0)
        return byName;
    return integerIn (text, 0, ModuleIndex::count - 1);
}

/** Decimal, or hexadecimal after "0x". */
std::optional<juce::uint32> effectCodeFrom (const juce::String& text)
{
    const auto trimmed = text.trim().toLowerCase();
    if (trimmed.startsWith ("0x"))
    {
        // Eight hexadecimal digits are the most that 32 bits hold, so the length check alone rules
        // out overflow and the cast loses nothing.
        const auto digits = trimmed.substring (2);
        if (digits.isEmpty() || digits.length() > 8 || ! digits.containsOnly ("0123456789abcdef"))
            return std::nullopt;
        return (juce::uint32) digits.getHexValue64();
    }
    // Ten digits can still exceed 32 bits: 4294967295 is taken, while 4294967296 passes this check
    // and is refused by the comparison below.
    if (trimmed.isEmpty() || trimmed.length() > 10 || ! trimmed.containsOnly ("0123456789"))
        return std::nullopt;
    const auto value = trimmed.getLargeIntValue();
    if (value > 0xFFFFFFFFLL)
        return std::nullopt;
    return (juce::uint32) value;
}

std::optional<float> valueFrom (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The minus sign is allowed here, unlike in the other readers, since a parameter's value may
    // be below zero. An exponent such as "1e3" is refused.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("-0123456789."))
        return std::nullopt;
    const auto value = trimmed.getFloatValue();
    return std::isfinite (value) ? std::optional<float> (value) : std::nullopt;
}

/** Reads one option's value (its fields split at ':') into the scenario; false when it is not valid. */
bool addStep (EmulatedScenario& scenario, const juce::String& option, const juce::String& value)
{
    auto fields = juce::StringArray::fromTokens (value, ":", "");
    // An empty value splits into no fields at all, so the first field may be read only after this
    // check. The time comes first for all options, which is why it is read before the option is
    // looked at.
    const auto at = fields.isEmpty() ? std::nullopt : millisecondsFrom (fields[0]);
    if (! at)
        return false;
    ScenarioStep step;
    step.atMs = *at;
    using Kind = ScenarioStep::Kind;
    const auto fieldCount = fields.size();

    if (option == "--plug-at" || option == "--unplug-at" || option == "--quit-at")
    {
        if (fieldCount != 1)
            return false;
        step.kind = option == "--plug-at" ? Kind::plug : option == "--unplug-at" ? Kind::unplug : Kind::quit;
    }
    else if (option == "--select-at")
    {
        // A wrong number of fields gives an empty optional here without touching fields that may
        // not exist. The one check below then covers both a wrong count and a bad number. "6:0:3"
        // gives 6000 ms, bank 0 and slot 3.
        const auto bank =
            fieldCount == 3 ? integerIn (fields[1], 0, DeviceState::bankCount - 1) : std::nullopt;
        const auto slot =
            fieldCount == 3 ? integerIn (fields[2], 0, DeviceState::slotsPerBank - 1) : std::nullopt;
        if (! bank || ! slot)
            return false;
        step.kind = Kind::selectPreset;
        step.first = *bank;
        step.second = *slot;
    }
    else if (option == "--effect-at")
    {
        const auto module = fieldCount == 3 ? moduleFrom (fields[1]) : std::nullopt;
        const auto code = fieldCount == 3 ? effectCodeFrom (fields[2]) : std::nullopt;
        if (! module || ! code)
            return false;
        step.kind = Kind::changeEffect;
        step.first = *module;
        step.code = *code;
    }
    else if (option == "--param-at")
    {
        const auto module = fieldCount == 4 ? moduleFrom (fields[1]) : std::nullopt;
        const auto parameter = fieldCount == 4 ? integerIn (fields[2], 0, 14) : std::nullopt;
        const auto parameterValue = fieldCount == 4 ? valueFrom (fields[3]) : std::nullopt;
        if (! module || ! parameter || ! parameterValue)
            return false;
        step.kind = Kind::changeParameter;
        step.first = *module;
        step.second = *parameter;
        step.value = *parameterValue;
    }
    else if (option == "--factory-reset-at")
    {
        // The duration is optional, but a given one must be valid: "12" uses the default, "12:5"
        // takes 5 seconds, and "12:x" is refused and does not fall back to the default.
        const auto after = fieldCount == 2   ? millisecondsFrom (fields[1])
                           : fieldCount == 1 ? std::optional<int> (EmulatedScenario::defaultFactoryResetMs)
                                             : std::nullopt;
        if (! after)
            return false;
        // One option makes two steps. The first is pushed as a copy, then the same object is
        // changed into the second: "12" gives a start at 12000 ms and a finish at 15000 ms.
        step.kind = Kind::factoryResetStarted;
        scenario.steps.push_back (step);
        step.kind = Kind::factoryResetFinished;
        step.atMs += *after;
    }
    else
    {
        return false;
    }
    scenario.steps.push_back (step);
    return true;
}

// The one list of options with a value. parse() uses it to decide whether to take the next
// argument, and addStep() must have a branch for any name added here, or its value is reported as
// bad.
bool takesValue (const juce::String& option)
{
    static const juce::StringArray options { "--plug-at",   "--unplug-at", "--quit-at",         "--select-at",
                                             "--effect-at", "--param-at",  "--factory-reset-at" };
    return options.contains (option);
}
} // namespace

juce::String ScenarioStep::describe() const
{
    switch (kind)
    {
    case Kind::plug:
        return "the device is plugged in";
    case Kind::unplug:
        return "the device is unplugged";
    case Kind::selectPreset:
        return "the device selects bank " + juce::String (first) + ", slot " + juce::String (second);
    case Kind::changeEffect:
        // Padded to eight digits so that the log shows the code as it is usually typed: 0x01000002
        // would otherwise print as 0x1000002.
        return "the device sets module " + moduleNameAt (first) + " to effect 0x" +
               juce::String::toHexString ((juce::int64) code).paddedLeft ('0', 8);
    case Kind::changeParameter:
        return "the device sets parameter " + juce::String (second) + " of module " + moduleNameAt (first) +
               " to " + juce::String (value);
    case Kind::factoryResetStarted:
        return "the device reports a factory reset at 0 %";
    case Kind::factoryResetFinished:
        return "the device reports a factory reset at 100 %";
    case Kind::quit:
        return "the program quits";
    }
    return {};
}

EmulatedScenario EmulatedScenario::parse (const juce::StringArray& arguments)
{
    EmulatedScenario scenario;
    for (int i = 0; i < arguments.size() && scenario.problem.isEmpty(); ++i)
    {
        auto option = arguments[i];
        juce::String value;
        // Both "--quit-at=25" and "--quit-at 25" are read. The split is at the first "=", so a
        // later one stays in the value.
        if (option.contains ("="))
        {
            value = option.fromFirstOccurrenceOf ("=", false, false);
            option = option.upToFirstOccurrenceOf ("=", false, false);
        }
        else if (takesValue (option))
        {
            if (i + 1 >= arguments.size())
            {
                scenario.problem = option + " needs a value";
                break;
            }
            // The next argument is taken whatever it looks like, and the index moves past it.
            // "--plug-at --quiet" therefore reports "--quiet" as a bad value and does not turn the
            // traces off.
            value = arguments[++i];
        }

        if (! takesValue (option) && value.isNotEmpty())
            scenario.problem = option + " takes no value";
        else if (option == "--help" || option == "-h")
            scenario.helpAsked = true;
        else if (option == "--quiet")
            scenario.traces = false;
        else if (! takesValue (option))
            scenario.problem = "unknown option " + option.quoted();
        else if (! addStep (scenario, option, value))
            scenario.problem = "bad value " + value.quoted() + " for " + option;
    }
    // The sort must be stable, since steps with the same time are played in the order they were
    // given. It is also what puts a reset's finish after another option's step that falls between
    // its start and finish.
    std::stable_sort (scenario.steps.begin(), scenario.steps.end(),
                      [] (const ScenarioStep& a, const ScenarioStep& b) { return a.atMs < b.atMs; });
    return scenario;
}

// The ranges and the default duration are written out by hand here, while addStep() takes most of
// them from constants. A change to the bank, slot or module count, or to the default reset time,
// has to be made in this text as well.
juce::String EmulatedScenario::usage()
{
    return "strovane_emulated: the editor's main window against an emulated device in this process,\n"
           "with no hardware: its own settings in a temporary folder (the user's are never touched),\n"
           "the update service at a closed local port, the device's replies delivered on the\n"
           "message thread. The device starts unplugged; the options make it act at a time, in\n"
           "seconds after the start (fractions allowed), and may be given more than once:\n"
           "\n"
           "  --plug-at T                 plug the device in\n"
           "  --unplug-at T               unplug it\n"
           "  --select-at T:BANK:SLOT     the device selects a preset (bank 0 or 1, slot 0 to 98)\n"
           "  --effect-at T:MODULE:CODE   the device sets a module's effect; MODULE is 0 to 8 or\n"
           "                              FX1, FX2, AMP, NR, CAB, EQ, MOD, DLY, RVB; CODE decimal\n"
           "                              or 0x... (e.g. 0x01000002)\n"
           "  --param-at T:MODULE:ID:VALUE  the device sets parameter ID (0 to 14) of a module\n"
           "  --factory-reset-at T[:D]    the device reports a factory reset at 0 %, and at 100 %\n"
           "                              D seconds later (default 3)\n"
           "  --quit-at T                 the program quits (otherwise it runs until its window closes)\n"
           "  --quiet                     no traces on standard output\n"
           "  --help                      this text\n"
           "\n"
           "Nothing is random: the same options give the same run. On a virtual display:\n"
           "  scripts/with-desktop.sh build/strovane_emulated --plug-at 1 --select-at 6:0:3 \\\n"
           "      --effect-at 8:FX1:0x01000002 --factory-reset-at 12 --unplug-at 20 --quit-at 25\n";
}
