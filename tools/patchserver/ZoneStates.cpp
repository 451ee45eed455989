/*
 * Holds zone states keyed by zone id. load fills them from a JSON object whose "zonestate" array
 * holds elements with integer "zoneid" and "state"; reply parses a comma-separated list of decimal
 * ids and answers in the same shape. Any id that load did not see is reported with state 1.
 */
#include "ZoneStates.h"

#include <json/json.h>

#include <charconv>
#include <fstream>

bool ZoneStates::load(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the zone-state file " + file;
        return false;
    }
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string parseError;
    if (!Json::parseFromStream(builder, in, &root, &parseError)) {
        error = "the zone-state file " + file + " is not JSON: " + parseError;
        return false;
    }
    if (!root.isObject() || !root["zonestate"].isArray()) {
        error = "the zone-state file " + file + " has no \"zonestate\" array";
        return false;
    }
    // Cleared only after the file's top-level shape has passed its checks.
    m_states.clear();
    for (const Json::Value& zone : root["zonestate"]) {
        if (!zone.isObject() || !zone["zoneid"].isIntegral() || !zone["state"].isInt()) {
            error = "the zone-state file " + file + " has an element without integer " +
                    "\"zoneid\" and \"state\"";
            return false;
        }
        // When an id appears twice, the later element's state wins.
        m_states[zone["zoneid"].asLargestInt()] = zone["state"].asInt();
    }
    return true;
}

bool ZoneStates::reply(const std::string& zones, std::string& json) const {
    Json::Value list(Json::arrayValue);
    size_t pos = 0;
    // An empty list gives an empty array. "3," ends the loop after the trailing comma and is
    // accepted, while "3,,7" fails on its empty piece.
    while (pos < zones.size()) {
        size_t end = zones.find(',', pos);
        if (end == std::string::npos)
            end = zones.size();
        long long id = 0;
        auto [stop, ec] = std::from_chars(zones.data() + pos, zones.data() + end, id);
        if (ec != std::errc() || stop != zones.data() + end)
            return false;
        pos = end + 1;
        auto it = m_states.find(id);
        Json::Value zone(Json::objectValue);
        zone["state"] = it == m_states.end() ? 1 : it->second;
        zone["zoneid"] = static_cast<Json::Int64>(id);
        list.append(zone);
    }
    Json::Value root(Json::objectValue);
    root["zonestate"] = list;
    Json::StreamWriterBuilder writer;
    // An empty indentation makes the writer emit the whole reply on one line.
    writer["indentation"] = "";
    json = Json::writeString(writer, root);
    return true;
}
