// The backdrops, one theme for each level's picture, from a calm night to a
// distant galaxy. Each paints the whole canvas; the frames, the panel and the
// well are laid over it afterwards.
#pragma once

#include "art/pictures/canvas.h"

void paintNightHills(Canvas& canvas);
void paintDeepOcean(Canvas& canvas);
void paintDesertSunset(Canvas& canvas);
void paintMistyForest(Canvas& canvas);
void paintSnowyDawn(Canvas& canvas);
void paintCityNight(Canvas& canvas);
void paintAuroraIce(Canvas& canvas);
void paintVolcano(Canvas& canvas);
void paintPlanets(Canvas& canvas);
void paintGalaxy(Canvas& canvas);
