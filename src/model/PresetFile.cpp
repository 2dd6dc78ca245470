/*
 * Writes presets as XML files and reads them back under strict checks. An export builds the whole
 * text first, where empty text means failure, and writeText then replaces the target through a
 * temporary file. An import goes from readFile to read: the size cap, the StrictMarkup scan, the
 * framework's parser, then the root, product and child counts that tell a single preset from a
 * full bank. A Document owns the parsed tree and its preset pointers point into it, so they live
 * no longer than it does. The last two functions compare a file's IR entries with the catalogue.
 */
#include "model/PresetFile.h"

#include "foundation/ConstVar.h"
#include "foundation/SharedKeys.h"
#include "model/DataManager.h"
#include "model/PresetManager.h"
#include "model/PresetModel.h"
#include "model/ValueText.h"

#include <cstring>
#include <map>
#include <string>

namespace
{
const juce::String& rootName()
{
    return SharedKeys::productName;
}

// Shared by the export and the import, so that both number the entries from 0 in the same way.
juce::String userIrChildName (int slot)
{
    return SharedKeys::ppIRInfo + juce::String (slot);
}

/** The child elements, text left out. */
int countChildElements (const juce::XmlElement& parent)
{
    int n = 0;
    for (auto* child : parent.getChildIterator())
        if (! child->isTextElement())
            ++n;
    return n;
}

/** Element names of the format are matched ignoring case (the framework's own lookup asserts on a
    case difference). */
const juce::XmlElement* firstChildNamed (const juce::XmlElement& parent, const juce::String& name)
{
    for (auto* child : parent.getChildIterator())
        if (! child->isTextElement() && child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

/** "ppID" as the writer makes it: decimal digits naming a user-bank slot. */
bool hasUserBankSlot (const juce::XmlElement& preset)
{
    const auto text = preset.getStringAttribute (SharedKeys::ppID);
    // The length limit and the digit test come before the conversion, so signs, spaces and long
    // numbers never reach it. "7" and "07" both name slot 7.
    return text.isNotEmpty() && text.length() <= 2 && text.containsOnly ("0123456789") &&
           juce::isPositiveAndBelow (text.getIntValue(), ConstVar::presetsPerBank);
}

void setTypeName (PresetModel& preset)
{
    // Straight on the tree: the export leaves the modified flag alone.
    const auto type = ValueText::toInt (preset.tree, SharedKeys::ppType, -1);
    // A preset without a type asks for the name of type -1.
    preset.tree.setProperty (SharedKeys::ppTypeName, ConstVar::getInstance()->getTypeName (type), nullptr);
}

/** The format has no text content; the value tree, which has no place for it, would assert on it.
    The depth is already checked, so the recursion is short. */
void dropText (juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        dropText (*child);
}

bool sameAsCatalogue (int code, int checksum, const juce::String& name)
{
    const auto* entry = DataManager::getInstance()->findAlgorithmByCode (SharedKeys::CAB, code);
    // A code the catalogue does not know counts as different. Otherwise both the checksum and the
    // name must agree, the name ignoring case.
    return entry != nullptr && entry->irChecksum == checksum && entry->name.equalsIgnoreCase (name);
}

// The names the XML rules allow. The framework's parser reads any run of letters, digits and
// "_-:." as a name and then asserts on one these rules refuse (a leading digit, say).
bool isNameStart (juce::juce_wchar c)
{
    return c == ':' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= 0xc0 && c <= 0xd6) || (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff) ||
           (c >= 0x370 && c <= 0x37d) || (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d) ||
           (c >= 0x2070 && c <= 0x218f) || (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff) ||
           (c >= 0xf900 && c <= 0xfdcf) || (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
}

bool isNamePart (juce::juce_wchar c)
{
    return isNameStart (c) || c == '-' || c == '.' || c == 0xb7 || (c >= '0' && c <= '9') ||
           (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
}

/** What the framework's parser reads as part of a name. */
bool isParsedAsName (juce::juce_wchar c)
{
    // Below 160 the accepted characters are listed one by one; from there on the framework's own
    // letter test decides. It must stay in step with the parser, since name() relies on it.
    if (c < 160)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

/**
    A strict reader of the markup: well-formed XML of elements, attributes, text, comments, CDATA
    and processing instructions (inside an element only before a tag), nested at most
    PresetFile::maximumDepth deep, nothing else. The
    framework's parser recovers from errors in ways that turn text into markup and asserts on names
    the XML rules refuse; a document this reader accepts is read by it as written.
*/
class StrictMarkup
{
public:
    // Keeps only a pointer into the text, so the string must outlive the reader.
    explicit StrictMarkup (const juce::String& text)
        : p (text.getCharPointer())
    {
    }

    bool isWellFormed()
    {
        // Exactly one root element, at depth 1, with only white space, comments and instructions
        // around it. Anything left after that, such as a second root, makes the document fail.
        if (! skipMisc() || *p != '<' || ! element (1) || ! skipMisc())
            return false;
        return p.isEmpty();
    }

private:
    bool startsWith (const char* mark) const
    {
        return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (mark),
                                                      (int) std::strlen (mark)) == 0;
    }

    bool take (juce::juce_wchar c)
    {
        // At the end of the text *p is the terminating 0, which matches no mark, so looking ahead
        // there simply fails.
        if (*p != c)
            return false;
        ++p;
        return true;
    }

    bool skipSpace()
    {
        const auto before = p;
        p.incrementToEndOfWhitespace();
        // Tells whether any space was there, which element() needs to insist on a gap before an
        // attribute.
        return p != before;
    }

    bool skipPast (const char* end, int opening)
    {
        // Steps over the opening mark before searching, so that its own characters cannot serve as
        // the end: "<!-->" is not a closed comment. Callers have already matched the opening mark,
        // so the step stays inside the text.
        p += opening;
        const auto at = p.indexOf (juce::CharPointer_ASCII (end));
        if (at < 0)
            return false;
        // The index counts from the current position, not from the start of the text.
        p += at + (int) std::strlen (end);
        return true;
    }

    /** A processing instruction or the declaration; one naming an encoding other than UTF is refused,
        as the framework's parser would assert on it. */
    bool instruction()
    {
        const auto start = p;
        if (! skipPast ("?>", 2))
            return false;
        // Cuts out the quoted value step by step: from encoding="UTF-8"?> it keeps ="UTF-8"?>,
        // then "UTF-8"?>, then UTF-8"?>, and at last UTF-8. Without an encoding the result is
        // empty and the instruction passes.
        const auto encoding = juce::String (start, p)
                                  .fromFirstOccurrenceOf ("encoding", false, true)
                                  .fromFirstOccurrenceOf ("=", false, false)
                                  .fromFirstOccurrenceOf ("\"", false, false)
                                  .upToFirstOccurrenceOf ("\"", false, false)
                                  .trim();
        return encoding.isEmpty() || encoding.startsWithIgnoreCase ("utf-");
    }

    /** White space, comments and instructions between elements. */
    bool skipMisc()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! instruction())
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool name (juce::String& read)
    {
        const auto start = p;
        if (! isNameStart (*p))
            return false;
        for (++p; isNamePart (*p); ++p)
        {
        }
        read = juce::String (start, p);
        // The character after the name must not be one the framework would still read as part of
        // it; otherwise the two readers would end the name at different places.
        return ! isParsedAsName (*p);
    }

    bool attribute()
    {
        juce::String attributeName;
        if (! name (attributeName))
            return false;
        skipSpace();
        if (! take ('='))
            return false;
        skipSpace();
        const auto quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        // The value runs to the same kind of quote that opened it, so the other kind may appear
        // inside. A '<' is refused, and so is a text that ends before the closing quote.
        for (++p; ! p.isEmpty() && *p != quote; ++p)
            if (*p == '<')
                return false;
        return take (quote);
    }

    bool element (int depth)
    {
        // The depth is tested before anything is read, which bounds the recursion here and later
        // in dropText.
        if (depth > PresetFile::maximumDepth || ! take ('<'))
            return false;
        juce::String tag;
        if (! name (tag))
            return false;
        for (;;)
        {
            // The space is noted before the tag's end is tried: <a b="1"/> needs none before the
            // slash, but <a b="1"c="2"> fails because the second attribute follows without a gap.
            const bool spaced = skipSpace();
            if (take ('/'))
                return take ('>');
            if (take ('>'))
                break;
            if (! spaced || ! attribute())
                return false;
        }
        for (;;)
        {
            // Text is skipped unread up to the next '<'. Reaching the end of the document here
            // means the element was never closed.
            while (! p.isEmpty() && *p != '<')
                ++p;
            if (p.isEmpty())
                return false;
            if (startsWith ("</"))
            {
                p += 2;
                juce::String closing;
                // Closing tags must match in case too, although element names are later looked up
                // ignoring case.
                if (! name (closing) || closing != tag)
                    return false;
                skipSpace();
                return take ('>');
            }
            // Comments and CDATA also begin with "<!", so they must be tried before the branch
            // that refuses all other such marks.
            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>", 9))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                // The framework's parser never gets past an instruction inside an element that text
                // follows; one before a tag it reads.
                if (! skipMisc() || *p != '<')
                    return false;
            }
            else if (startsWith ("<!"))
            {
                return false; // DOCTYPE, ENTITY and the like
            }
            else if (! element (depth + 1))
            {
                // A child that is read well leaves the position after its closing tag, and the
                // loop goes on with this element's content.
                return false;
            }
        }
    }

    // The reading position, shared by all the methods. It is not put back after a failure, so a
    // false result has to end the whole scan.
    juce::String::CharPointerType p;
};
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> PresetFile::documentRoot (const juce::String& infoCount, juce::int64 timeMs)
{
    auto root = std::make_unique<juce::XmlElement> (rootName());
    // The root owns the new element; this pointer is only borrowed.
    auto* info = root->createNewChildElement (SharedKeys::presetInfo);
    auto& constants = *ConstVar::getInstance();
    info->setAttribute (SharedKeys::software, softwareVersion);
    info->setAttribute (SharedKeys::firmware, constants.getFirmwareVersion());
    info->setAttribute (SharedKeys::product, constants.getExportProductName());
    info->setAttribute (SharedKeys::count, infoCount);
    info->setAttribute (SharedKeys::platform, constants.getPlatformName());
    // Plain milliseconds as digits; read refuses a time that contains a colon.
    info->setAttribute (SharedKeys::time, juce::String (timeMs));
    return root;
}

juce::String PresetFile::singlePresetText (PresetModel& preset, juce::int64 timeMs)
{
    // A count of 1 with two children, the info and the preset, is the form read takes as a single
    // preset.
    auto root = documentRoot ("1", timeMs);
    // Must come before createXml, so that the type name is part of the exported tree.
    setTypeName (preset);
    // The parent takes ownership of the element, hence the release.
    root->addChildElement (preset.tree.createXml().release());
    return root->toString();
}

juce::String PresetFile::allPresetsText (PresetManager& presets, juce::int64 timeMs)
{
    auto& constants = *ConstVar::getInstance();
    const int count = constants.getPresetsPerBank();
    // Too few presets give empty text, which writeText refuses, so an existing file stays as it
    // is.
    if (presets.getBank (0).size() < count)
        return {};

    auto root = documentRoot (juce::String (count), timeMs);
    // The list is the second extra child beside the info: with 99 presets the root has 101
    // children, the count + 2 that read checks.
    auto* irList = root->createNewChildElement (SharedKeys::ppIRInfo);
    for (int slot = 0; slot < userIrSlots; ++slot)
    {
        const int code = constants.getUserIrCodeBase() + slot;
        const auto* entry = DataManager::getInstance()->findAlgorithmByCode (SharedKeys::CAB, code);
        auto* item = irList->createNewChildElement (userIrChildName (slot));
        item->setAttribute (SharedKeys::ppIRNum, code);
        // A slot without a catalogue entry is still written, with an empty name and checksum 0,
        // because the import expects the numbered entries without gaps.
        item->setAttribute (SharedKeys::ppIRName, entry != nullptr ? entry->name : juce::String());
        item->setAttribute (SharedKeys::ppIRCRC, entry != nullptr ? entry->irChecksum : 0);
    }

    for (int slot = 0; slot < count; ++slot)
    {
        auto* preset = presets.getPreset (0, slot);
        // One unusable preset gives up the whole export rather than writing a file whose count is
        // wrong.
        if (preset == nullptr || ! preset->tree.isValid())
            return {};
        setTypeName (*preset);
        root->addChildElement (preset->tree.createXml().release());
    }
    return root->toString();
}

bool PresetFile::writeText (const juce::File& target, const juce::String& text)
{
    if (text.isEmpty() || target.isDirectory())
        return false;

    // The new content goes to a separate file first, so a failed write leaves the target
    // untouched. The temporary file is deleted when this object goes out of scope.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner block closes the stream before the replacement below, since Windows does not
        // replace a file that is still open.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk() || ! out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return false;
        // Output is buffered, so a full disk may show only now; the status is read after the flush
        // for that reason.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

//==============================================================================
bool PresetFile::markupIsSafe (const juce::String& text)
{
    return StrictMarkup (text).isWellFormed();
}

std::unique_ptr<PresetFile::Document> PresetFile::read (const juce::MemoryBlock& bytes)
{
    // Tested again here because callers may pass bytes that did not come through readFile. The
    // cast to int below needs the cap to stay within the range of int.
    if ((juce::int64) bytes.getSize() > maximumFileSize)
        return nullptr;
    const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    // Has to run before the framework's parser sees the text.
    if (! markupIsSafe (text))
        return nullptr;

    auto document = std::make_unique<Document>();
    document->root = juce::XmlDocument (text).getDocumentElement();
    const auto* root = document->root.get();
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootName()))
        return nullptr;
    // Text goes before any lookup, so the elements handed out later hold only elements and
    // attributes.
    dropText (*document->root);

    const auto* info = firstChildNamed (*root, SharedKeys::presetInfo);
    if (info == nullptr || info->getStringAttribute (SharedKeys::time).containsChar (':'))
        return nullptr;
    if (! info->getStringAttribute (SharedKeys::product)
              .equalsIgnoreCase (ConstVar::getInstance()->getExportProductName()))
        return nullptr;

    // Held in 64 bits because the count comes from the file: with 2147483647, count + 2 would
    // overflow an int.
    const juce::int64 children = countChildElements (*root);
    const juce::int64 count = info->getIntAttribute (SharedKeys::count, 0);
    if (children == 2 && count == 1)
    {
        document->preset = firstChildNamed (*root, SharedKeys::presets);
        if (document->preset == nullptr)
            return nullptr;
        return document;
    }
    // The upper limit on the count is the number of children really present, so a large number
    // alone gets nowhere.
    if (count > 1 && children == count + 2)
    {
        document->allPresets = true;
        if (! readAllPresets (*root, *document))
            return nullptr;
        return document;
    }
    return nullptr;
}

bool PresetFile::readAllPresets (const juce::XmlElement& root, Document& document)
{
    const auto* irList = firstChildNamed (root, SharedKeys::ppIRInfo);
    if (irList == nullptr)
        return false;

    // First element of each name, ignoring case, found once: a long list stays linear.
    std::map<juce::String, const juce::XmlElement*> byName;
    for (auto* child : irList->getChildIterator())
        if (! child->isTextElement())
            byName.emplace (child->getTagName().toLowerCase(), child);

    // Repeated names are counted here but stored once, so they fail: entries 0, 1, 1 count as
    // three, and the search for number 2 finds nothing.
    const int entries = countChildElements (*irList);
    for (int k = 0; k < entries; ++k)
    {
        const auto found = byName.find (userIrChildName (k).toLowerCase());
        if (found == byName.end())
            return false;
        const auto& item = *found->second;
        // A missing number or checksum reads as 0 and a missing name as empty; neither fails the
        // import.
        document.userIrs.push_back ({ item.getIntAttribute (SharedKeys::ppIRNum, 0),
                                      item.getIntAttribute (SharedKeys::ppIRCRC, 0),
                                      item.getStringAttribute (SharedKeys::ppIRName) });
    }

    // Keeps the presets in document order and passes over children with other names, among them
    // the info and the IR list. A single preset with a bad slot rejects the whole file.
    for (auto* child : root.getChildIterator())
    {
        if (child->isTextElement() || ! child->getTagName().equalsIgnoreCase (SharedKeys::presets))
            continue;
        if (! hasUserBankSlot (*child))
            return false;
        document.presets.push_back (child);
    }
    return true;
}

std::unique_ptr<PresetFile::Document> PresetFile::readFile (const juce::File& file)
{
    // Refuses a large file by its size before any of it is loaded.
    if (! file.existsAsFile() || file.getSize() > maximumFileSize)
        return nullptr;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return nullptr;
    juce::MemoryBlock bytes;
    // One byte past the cap tells a file that grew since its size was read.
    in.readIntoMemoryBlock (bytes, (ssize_t) maximumFileSize + 1);
    return read (bytes);
}

//==============================================================================
bool PresetFile::singleUserIrDiffers (const juce::XmlElement& preset)
{
    const int code = preset.getIntAttribute (SharedKeys::ppIRNum, 0);
    const int base = ConstVar::userIrCodeBase;
    // The range includes base and stops before base + singlePresetUserIrCodes. A preset that uses
    // a code outside it has nothing to compare and does not count as different.
    if (code < base || code >= base + singlePresetUserIrCodes)
        return false;
    return ! sameAsCatalogue (code, preset.getIntAttribute (SharedKeys::ppIRCRC, 0),
                              preset.getStringAttribute (SharedKeys::ppIRName));
}

bool PresetFile::userIrListDiffers (const std::vector<UserIrEntry>& entries)
{
    // One mismatch is enough, and an empty list does not differ.
    for (const auto& entry : entries)
        if (! sameAsCatalogue (entry.code, entry.checksum, entry.name))
            return true;
    return false;
}
