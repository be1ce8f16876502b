#include "game/shell/quailty_setting_script.h"

#include "engine/core/log.h"
#include "engine/data/data_set.h"
#include "engine/platform/device_info.h"
#include "engine/render/quality.h"
#include "game/services/analytics_connection.h"

namespace ink {

INK_COMPONENT(QuailtySettingScript) {}

int QuailtySettingScript::LevelForMemory(int megabytes) {
  if (megabytes > 3000) return 2;
  if (megabytes > 2000) return 1;
  return 0;
}

void QuailtySettingScript::Start() {
  if (DataSet* data = CurrentDataSet()) {
    std::string path = data->root() + "/" + kPresetsFile;
    // The built-in presets carry on when the file is bad.
    if (std::string err = QualitySettings::LoadPresets(path); !err.empty()) LogError(err);
  }

  DeviceReading<int> memory = DeviceInfo::SystemMemoryMB();
  int megabytes = 0;
  if (memory.ok()) {
    megabytes = *memory.value;
  } else {
    // Nothing known: the cheapest look is the one sure to run.
    LogError("QuailtySettingScript: system memory unknown (" + memory.error +
             "); using the low preset");
  }
  int level = LevelForMemory(megabytes);

  if (AnalyticsConnection* events = AnalyticsConnection::instance.get()) {
    if (level == 2)
      events->HighQuality();
    else if (level == 1)
      events->MediumQuality();
    else
      events->LowQuality();
  }
  QualitySettings::SetQualityLevel(level);
  // The level in use, which a forced level (--quality) keeps whatever the memory picked.
  Log(Format("Quality level {0} ({1}) for {2} MB", QualitySettings::GetQualityLevel(),
             QualitySettings::Current().name, megabytes));
}

}  // namespace ink
