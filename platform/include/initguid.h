// Host stand-in: on Windows this makes the next headers define their GUIDs;
// here the stand-in's libraries define them.
#ifndef TALLYVOX_STANDIN_INITGUID_H
#define TALLYVOX_STANDIN_INITGUID_H
#endif
