#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class PresetManager;
class PresetModel;

/**
    The ".prst" preset exchange document: one preset, or the 99 presets of the user bank with the
    names and checksums of the user IR slots.

    The writer makes the framework's default XML text (declaration, empty line, CR LF after every
    line); the file goes through a temporary file beside the target, which replaces the target only
    once it is complete.

    The reader takes the file's bytes, never the file: given a file, the framework's parser would
    also read the DTD files a document names. Before parsing, it refuses a file above
    maximumFileSize, any DOCTYPE and elements nested deeper than maximumDepth (the parser recurses
    once per level). Every refusal is the same wrong file; nothing is half-read.
*/
class PresetFile
{
public:
    static constexpr const char* softwareVersion = "1.0.3";
    static constexpr juce::int64 maximumFileSize = 4 * 1024 * 1024;
    /** Root, preset, module, pedal slot: four levels; a little room beyond. */
    static constexpr int maximumDepth = 6;
    static constexpr int userIrSlots = 15;
    /** The user IR codes a single preset may name: 16 slots from the base. */
    static constexpr int singlePresetUserIrCodes = 16;

    //==============================================================================
    /** The document of one preset. Sets the preset's "ppTypeName" from its "ppType" (empty outside
        the style names) without touching its modified flag. */
    static juce::String singlePresetText (PresetModel& preset, juce::int64 timeMs);

    /** The document of bank 0's 99 stored presets, each given its "ppTypeName", and the user IR list
        from the "CAB" catalogue (a missing entry: empty name, checksum 0). Empty when the bank does
        not hold all 99. */
    static juce::String allPresetsText (PresetManager& presets, juce::int64 timeMs);

    /** Writes the text's UTF-8 bytes through a temporary file beside the target. False, with the
        target as it was, when anything failed. */
    static bool writeText (const juce::File& target, const juce::String& text);

    //==============================================================================
    struct UserIrEntry
    {
        int code = 0;
        int checksum = 0;
        juce::String name;
    };

    /** A document that passed every rule of its kind. */
    struct Document
    {
        bool allPresets = false;
        std::unique_ptr<juce::XmlElement> root;
        /** One preset: its "presets" element. */
        const juce::XmlElement* preset = nullptr;
        /** All presets: the IR list in slot-name order, the presets in document order, each with a
            "ppID" of the user bank. */
        std::vector<UserIrEntry> userIrs;
        std::vector<const juce::XmlElement*> presets;
    };

    /** Null for a wrong file. */
    static std::unique_ptr<Document> read (const juce::MemoryBlock& bytes);
    /** Reads at most maximumFileSize + 1 bytes; null for a missing, unreadable or wrong file. */
    static std::unique_ptr<Document> readFile (const juce::File& file);

    /** True when the preset element names a user IR (16 slots from the base) whose checksum or name
        (ignoring case) is not that of the catalogue's entry, or that no "CAB" entry has. */
    static bool singleUserIrDiffers (const juce::XmlElement& preset);
    /** True when any entry's checksum or name differs from the "CAB" entry of its code, or no entry
        has its code. */
    static bool userIrListDiffers (const std::vector<UserIrEntry>& entries);

    /** True only for well-formed XML of elements, attributes, text, comments, CDATA and
        processing instructions (inside an element only before a tag; no DOCTYPE or other
        declaration, no encoding but UTF), with names the XML rules allow and elements nested at
        most maximumDepth deep. */
    static bool markupIsSafe (const juce::String& text);

private:
    static std::unique_ptr<juce::XmlElement> documentRoot (const juce::String& infoCount, juce::int64 timeMs);
    static bool readAllPresets (const juce::XmlElement& root, Document& document);
};
