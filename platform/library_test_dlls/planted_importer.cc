// A component that imports "planted.dll" by its bare name, as a component
// imports any DLL: the system looks the import up when the component is
// loaded, wherever its search for DLLs goes.
#include <windows.h>

extern "C" __declspec(dllimport) int PlantedValue();

extern "C" __declspec(dllexport) int ImportedValue() { return PlantedValue(); }
