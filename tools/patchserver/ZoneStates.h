#pragma once

#include <map>
#include <string>

// The zone-state service's answers. The states file uses the reply format itself:
//     {"zonestate": [{"zoneid": 7, "state": 3}, ...]}
// A zone the file does not name (or every zone, without a file) is in state 1.
class ZoneStates {
public:
    // Reads the states of the file; false with a one-line reason when it cannot be read
    // or is not in the reply format.
    bool load(const std::string& file, std::string& error);
    // The reply for the query's zone list ("3,7,12"): one element per listed zone, in
    // the order asked. False when the list holds something other than decimal numbers.
    bool reply(const std::string& zones, std::string& json) const;

private:
    std::map<long long, int> m_states;
};
