/* A transition from one picture to another, frame by frame, with libsegue.
 *
 *     cc example.c $(pkg-config --cflags --libs segue) -o example && ./example clock
 */
#include <segue/segue.h>

#include <stdio.h>
#include <stdlib.h>

enum { WIDTH = 320, HEIGHT = 240, PITCH = WIDTH * 4, FRAME_MS = 40 };

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "clock";

    /* Two pictures and the buffer the frames are drawn into, 32 bits a pixel (blue,
     * green, red, unused). The work buffer starts as what a viewer sees now. */
    uint32_t* from = malloc((size_t)PITCH * HEIGHT);
    uint32_t* to = malloc((size_t)PITCH * HEIGHT);
    uint32_t* work = malloc((size_t)PITCH * HEIGHT);
    if (!from || !to || !work) return 1;
    for (int i = 0; i < WIDTH * HEIGHT; ++i) {
        from[i] = 0x00203080u;        /* dark blue */
        to[i] = 0x00F0C040u + i % 64; /* orange, in stripes */
        work[i] = from[i];
    }

    /* The effect by name, with its default parameters for this picture size. */
    segue_effect effect;
    segue_params params;
    segue_status status = segue_effect_find(name, &effect);
    if (status == SEGUE_OK) status = segue_params_default(effect, WIDTH, HEIGHT, &params);
    if (status == SEGUE_OK && effect != SEGUE_EFFECT_RIPPLE) status = segue_params_set(&params, "duration", 800);

    segue_format format = {WIDTH, HEIGHT, 32, PITCH};
    segue_transition* transition = NULL;
    if (status == SEGUE_OK) status = segue_transition_create(&params, &format, &transition);

    /* Frames in increasing time into the same work buffer: each builds on the last. */
    uint32_t frames = 0;
    for (uint32_t t = 0; status == SEGUE_OK && t < segue_transition_duration_ms(transition); t += FRAME_MS) {
        status = segue_transition_draw(transition, t, from, to, work);
        ++frames; /* here a host shows work on the screen */
    }
    if (status == SEGUE_OK) status = segue_transition_finish(transition, to, work);
    segue_transition_destroy(transition);
    free(from);
    free(to);
    free(work);

    if (status != SEGUE_OK) {
        fprintf(stderr, "%s: %s\n", name, segue_status_message(status));
        return 1;
    }
    printf("%s: %u frames, then the incoming picture\n", name, (unsigned)frames);
    return 0;
}
