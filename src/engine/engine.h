#pragma once
// Everything of the engine layer that game code uses.

#include "engine/application.h"
#include "engine/component.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/ops.h"
#include "engine/random.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/scheduler.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "engine/world.h"
