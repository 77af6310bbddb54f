// Preloaded into the test processes of the sanitizer run (the asan test preset sets LD_PRELOAD). Mesa unloads its
// driver at eglTerminate, and the allocations the driver still holds in its own globals then have no root left:
// LeakSanitizer reports them at exit, from frames in memory that is no longer mapped, so no suppression can name
// them. With libraries kept loaded until the process ends, those allocations stay reachable as they are in the
// driver's own view, and a real leak in any library is still reported, under the library's own name.
#include <stddef.h>

int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
