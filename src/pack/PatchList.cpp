/*
 * Writes and reads the patch list as XML. encode builds a GBK-declared document by hand with
 * escaped attribute values. decode runs an XMLHandler with handlers for the files and file
 * elements to fill time, serial and entries. It resets all three when parsing fails or the root is
 * not files.
 */
#include "pack/PatchList.h"

#include "kernel/XMLHandler.h"

namespace {

// Every value is written inside double quotes, so the double quote is escaped along with &, < and
// >.
std::string xmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Remembers the document's root so that only a <files> document counts as a list.
class ListReader : public XMLHandler {
public:
    void onElementBegin(const String& name, const XMLAttributes& attributes) override {
        // Only the first element seen, the root, is recorded; the base call still runs the
        // registered handlers.
        if (rootName.empty())
            rootName = name;
        XMLHandler::onElementBegin(name, attributes);
    }

    String rootName;
};

}  // namespace

std::string PatchList::encode() const {
    std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<files time=\"" +
                      xmlEscape(time.toAnsi()) + "\"";
    // Serial is omitted when 0, and decode reads a missing serial as 0, so the value survives a
    // round trip.
    if (serial != 0)
        xml += " serial=\"" + std::to_string(serial) + "\"";
    xml += ">\r\n";
    for (const Entry& entry : entries) {
        xml += "  <file path=\"" + xmlEscape(entry.path.toAnsi()) + "\"" +
               String::format(u" code=\"%08x\" size=\"%llu\"", entry.code, entry.size).toAnsi();
        if (entry.manifest)
            xml += " manifest=\"" + StrongHash::toHex(*entry.manifest) + "\"";
        xml += "/>\r\n";
    }
    xml += "</files>\r\n";
    return xml;
}

bool PatchList::decode(Stream& text) {
    time = String();
    serial = 0;
    entries.clear();
    ListReader reader;
    reader.beginHandlers[u"files"] = [this](const XMLAttributes& a) {
        time = a.getString(u"time");
        serial = a.getUInt(u"serial", 0, 10);
    };
    reader.beginHandlers[u"file"] = [this](const XMLAttributes& a) {
        Entry entry;
        // Paths are stored in lower case with backslashes, so "Data/A.pak" becomes "data\\a.pak".
        entry.path = a.getString(u"path").toLower();
        entry.path.replace(u'/', u'\\');
        entry.code = a.getUInt(u"code", 0, 16);
        entry.size = a.getUInt(u"size", 0, 10);
        StrongHash::Digest manifest;
        // A missing or malformed manifest attribute leaves entry.manifest empty.
        if (StrongHash::fromHex(a.getString(u"manifest").toUtf8(), manifest))
            entry.manifest = manifest;
        entries.push_back(entry);
    };
    // Handlers may already have filled fields before a parse failure, so everything is reset again
    // here.
    if (!reader.parse(text) || reader.rootName != u"files") {
        time = String();
        serial = 0;
        entries.clear();
        return false;
    }
    return true;
}

// Drops '-', ' ' and ':' from time and reads the remaining digits as one integer, so "1-2 3:4"
// gives 1234.
int32_t PatchList::timeNumber() const {
    String digits = time;
    digits.removeAll(u"-").removeAll(u" ").removeAll(u":");
    return digits.toInt();
}
