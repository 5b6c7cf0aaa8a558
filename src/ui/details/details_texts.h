// The details panel's wording: how a tempo, a length, a state and a read status are said.
#pragma once

#include <QString>
#include <optional>

#include "core/database/project_details.h"
#include "ui/translate_fn.h"

namespace tracknook {

// "124 BPM (from the project file)", "-" when there is no tempo.
QString tempo_text(const ProjectDetails& details, const TranslateFn& tr);
// "3:25 · 512 beats"; "-" when unknown.
QString length_text(const std::optional<ContentsRow>& contents, const TranslateFn& tr);
QString plugin_state_text(PluginState state, const TranslateFn& tr);
QString sample_state_text(SampleState state, const TranslateFn& tr);
// Why a list is empty or incomplete; empty when the list says it all.
QString plugins_note(const ProjectDetails& details, const TranslateFn& tr);
QString samples_note(const ProjectDetails& details, const TranslateFn& tr);

}  // namespace tracknook
