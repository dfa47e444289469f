// How a reference found in a saved stylesheet is shown in the log and lists.
#pragma once

#include <string>

#include "grab/download/download_plan.h"

namespace lumivex {

// A reference of a stylesheet the page names stands as ReportedFromStylesheet
// shows it ("css/" + "../images/body.jpg"). Deeper down, in a stylesheet
// named by another stylesheet, a relative value gets the importer's shown
// folder without its dot segments ("d/../d/" is shown "d/"); when that folder
// climbs above where it starts, or is not relative, the folder of the
// importer's own address stands instead. So no line grows with the depth of a
// chain of imports.
Text ShownFromStylesheet(const PlannedFetch& stylesheet, const std::string& value);

}  // namespace lumivex
