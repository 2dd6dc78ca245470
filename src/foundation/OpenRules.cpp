/*
 * Decides whether an address or a document name may be opened, and gives the reason when it may
 * not. parseWebAddress takes an address apart and reports either the first problem or a lower-case
 * host, which checkWebAddress then looks up in the list built by the constructor. A document name
 * is tested as text first and as a real file second, so the disk is touched only for names of
 * acceptable form.
 */
#include "foundation/OpenRules.h"

#include "foundation/Resources.h"
#include "foundation/WebAddresses.h"

#include <filesystem>

namespace
{
bool isUrlCharacter (juce::juce_wchar c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // ASCII first: the framework's ASCII search would match a wider character by its low byte.
    static const juce::String others ("-._~:/?#[]@!&()*+,;=%");
    return c < 0x80 && others.containsChar (c);
}

// Needs two hex digits after every '%': "%4" fails and "%41" passes. After a final '%' the
// terminator counts as no digit, and the || then stops before anything beyond it is read.
bool hasWellFormedEscapes (const juce::String& address)
{
    for (int i = 0; i < address.length(); ++i)
        if (address[i] == '%')
            if (juce::CharacterFunctions::getHexDigitValue (address[i + 1]) < 0 ||
                juce::CharacterFunctions::getHexDigitValue (address[i + 2]) < 0)
                return false;
    return true;
}

// The text after the scheme. It is empty both without a scheme and when nothing follows one, and
// callers treat the two alike.
juce::String schemeRest (const juce::String& address)
{
    for (const char* scheme : { "https://", "http://" })
        if (address.startsWithIgnoreCase (scheme))
            return address.substring ((int) std::strlen (scheme));
    return {};
}

struct ParsedAddress
{
    juce::String host;
    juce::String problem;
};

ParsedAddress parseWebAddress (const juce::String& address)
{
    if (address.isEmpty())
        return { {}, "empty address" };
    if (address.length() > OpenRules::maximumAddressLength)
        return { {}, "address too long" };
    for (auto c : address)
        if (! isUrlCharacter (c))
            return { {}, "character outside the URL set (code " + juce::String ((int) c) + ")" };
    if (! hasWellFormedEscapes (address))
        return { {}, "malformed percent escape" };
    const auto rest = schemeRest (address);
    if (rest.isEmpty())
        return { {}, "not an http or https address" };

    // The authority ends at the first '/', '?' or '#', or with the text. "Host:8080/a" gives the
    // authority "Host:8080", the port "8080" and the host "host".
    const auto authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);
    if (authority.containsChar ('@'))
        return { {}, "user part in the address" };
    auto host = authority.upToFirstOccurrenceOf (":", false, false);
    if (authority.containsChar (':'))
    {
        const auto port = authority.fromFirstOccurrenceOf (":", false, false);
        // The limit of five digits keeps the value within int before it is compared. A second
        // colon stays in the port text and fails the digit test, which also rules out bracketed
        // IPv6 hosts.
        if (port.isEmpty() || port.length() > 5 || ! port.containsOnly ("0123456789") ||
            port.getIntValue() > 65535)
            return { {}, "malformed port" };
    }
    if (host.isEmpty() ||
        ! host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-."))
        return { {}, "malformed host" };
    return { host.toLowerCase(), {} };
}

bool isDocumentType (const juce::String& name)
{
    // The leading "/" gives the name the form of an absolute path; no file is accessed. The last
    // extension counts, so "guide.txt.PDF" is a pdf.
    const auto extension = juce::File::createFileWithoutCheckingPath ("/" + name).getFileExtension();
    for (const char* type : { ".pdf", ".rtf", ".txt", ".htm", ".html" })
        if (extension.equalsIgnoreCase (type))
            return true;
    return false;
}

juce::String nameProblem (const juce::String& name)
{
    if (name.isEmpty())
        return "empty document name";
    if (name.length() > OpenRules::maximumDocumentNameLength)
        return "document name too long";
    for (auto c : name)
        if (c < 0x20 || c == 0x7f || c == '\\')
            return "control character or backslash in the document name";
    if (name.startsWithChar ('/'))
        return "absolute document path";
    // Splitting keeps empty tokens, so "a//b" is refused as well as "a/../b".
    for (const auto& part : juce::StringArray::fromTokens (name, "/", {}))
        if (part.isEmpty() || part == "." || part == "..")
            return "empty, \".\" or \"..\" part in the document name";
    if (! isDocumentType (name))
        return "not a document type";
    return {};
}

// Compares component by component, since a text prefix would take "/x/Files/a.txt" to be inside
// "/x/File". The folder itself does not count as inside. Both paths must already be canonical.
bool isInside (const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f)
            return false;
    return p != path.end();
}

bool anyoneMayExecute (const std::filesystem::path& path, std::error_code& error)
{
    using std::filesystem::perms;
    const auto permissions = std::filesystem::status (path, error).permissions();
    return (permissions & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none;
}
} // namespace

OpenRules::OpenRules (juce::StringArray makerHosts, juce::File documentFolder)
    : folder (std::move (documentFolder))
{
    // Lower case here matches the lower case from parseWebAddress, as the later lookup is
    // case-sensitive. An address that did not parse arrives as an empty host and is dropped.
    for (const auto& host : makerHosts)
        if (host.isNotEmpty())
            hosts.addIfNotAlreadyThere (host.toLowerCase());
}

OpenRules OpenRules::fromInstall()
{
    juce::StringArray makerHosts;
    for (const auto& address : WebAddresses::fromSettings().all())
        makerHosts.add (hostOf (address));
    return { makerHosts, juce::File (getResourcePath() + "File") };
}

juce::String OpenRules::hostOf (const juce::String& address)
{
    return parseWebAddress (address).host;
}

bool OpenRules::looksLikeWebAddress (const juce::String& text)
{
    return schemeRest (text).isNotEmpty();
}

OpenRules::Verdict OpenRules::checkWebAddress (const juce::String& address) const
{
    const auto parsed = parseWebAddress (address);
    if (parsed.problem.isNotEmpty())
        return { false, {}, parsed.problem };
    if (! hosts.contains (parsed.host))
        return { false, {}, "host " + parsed.host + " is not one of the maker's" };
    return { true, address, {} };
}

OpenRules::Verdict OpenRules::checkDocument (const juce::String& documentName) const
{
    const auto problem = nameProblem (documentName);
    if (problem.isNotEmpty())
        return { false, {}, problem };

    namespace fs = std::filesystem;
    std::error_code error;
    // Resolving the folder too keeps a link in the install path from making every document seem to
    // lie outside it.
    const auto realFolder = fs::canonical (fs::path (folder.getFullPathName().toStdString()), error);
    if (error)
        return { false, {}, "no document folder" };
    // The join relies on nameProblem having refused a leading "/", because an absolute right-hand
    // side would replace the folder. canonical also fails when the file is missing.
    const auto realFile = fs::canonical (realFolder / fs::path (documentName.toStdString()), error);
    if (error)
        return { false, {}, "no such document" };
    if (! isInside (realFile, realFolder))
        return { false, {}, "document resolves outside the document folder" };
    if (! fs::is_regular_file (realFile, error) || error)
        return { false, {}, "not a regular file" };
    if (anyoneMayExecute (realFile, error) || error)
        return { false, {}, "executable file" };
    return { true, juce::String (realFile.string()), {} };
}
