/*
 * Ties the health, sense and relay classes to the names scene data uses for them. Each name is the
 * class's C++ name with a dot in place of the colons, and changing one means changing the scenes
 * that use it.
 */
#include "PerceptionScripts.h"

#include "AudioSensor.h"
#include "DamageSensor.h"
#include "DelayedInvoker.h"
#include "Destructable.h"
#include "PlayerAudioSensorDataProvider.h"
#include "TouchSensor.h"
#include "Trigger.h"
#include "VisualSensor.h"

#include <gloam/registry.h>

void registerPerceptionScripts(gloam::ScriptRegistry& registry) {
    registry.add<Decorations::Destructable>("Decorations.Destructable");
    registry.add<Sensors::DamageSensor>("Sensors.DamageSensor");
    registry.add<Sensors::DamageSensorDataProvider>("Sensors.DamageSensorDataProvider");
    registry.add<Sensors::VisualSensorDataProvider>("Sensors.VisualSensorDataProvider");
    registry.add<Sensors::VisualSensor>("Sensors.VisualSensor");
    // The base AudioSensorDataProvider leaves GetVolume pure, so it cannot be instantiated; the
    // concrete player source is registered instead.
    registry.add<Sensors::PlayerAudioSensorDataProvider>("Sensors.PlayerAudioSensorDataProvider");
    registry.add<Sensors::AudioSensor>("Sensors.AudioSensor");
    registry.add<Sensors::TouchSensorDataProvider>("Sensors.TouchSensorDataProvider");
    registry.add<Sensors::TouchSensor>("Sensors.TouchSensor");
    registry.add<Utility::Trigger>("Utility.Trigger");
    registry.add<Utility::DelayedInvoker>("Utility.DelayedInvoker");
}
