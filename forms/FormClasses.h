#pragma once
// Every class a mask or grid layout may name: the standard widgets, the navigator
// bar, the grid and the data source. Safe to call more than once.
void RegisterFormClasses();
