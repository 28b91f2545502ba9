#pragma once
// How a parameter chooser's shown entry becomes its working field, and which job setting holds it.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/job.h"
#include "app/job_draft.h"
#include "catalogue/catalogue.h"

namespace app {

// Derives the entry's value and stores it in the chooser's working field.
void StoreChooserValue(catalogue::TChooser AChooser, std::string_view AEntry, TJobDraft& AFields);
// The chooser's working field as the row text (bit rates in decimal, a quality level as "CRF 23").
std::string ChooserFieldText(catalogue::TChooser AChooser, const TJobDraft& AFields);
// The video bit-rate column's text: the quality level when there is one (>= 0), else the bit rate.
std::string VideoRateText(int32_t ABitrate, int32_t AQuality);
// The job setting that holds the chooser's value.
std::string TJobSettings::*ChooserSetting(catalogue::TChooser AChooser);

}  // namespace app
