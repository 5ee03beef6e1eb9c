/* libsegue: Segue's picture transitions, frame by frame, into buffers of your own.
 *
 * The same frames as the plug-ins' CGEffect, bit for bit: the library runs the very frame
 * code the plug-ins are built from. Where CGEffect plays a whole transition on a host's
 * surfaces with the system's clock, a transition object here draws the frame at an elapsed
 * time that you choose, into memory that you own.
 *
 *     segue_params params;
 *     segue_params_default(SEGUE_EFFECT_CLOCK, 640, 480, &params);
 *     segue_format format = {640, 480, 32, 640 * 4};
 *     segue_transition* clock;
 *     if (segue_transition_create(&params, &format, &clock) != SEGUE_OK) ...;
 *     for (uint32_t t = 0; t < segue_transition_duration_ms(clock); t += 40) {
 *         segue_transition_draw(clock, t, outgoing, incoming, work);   // then show work
 *     }
 *     segue_transition_finish(clock, incoming, work);                   // work = incoming
 *     segue_transition_destroy(clock);
 *
 * Pixels. A buffer holds `height` rows, `pitch` bytes apart; a row holds `width` pixels of
 * 16-bit RGB565 words (red in the top five bits) or of 32-bit words whose bytes 0, 1 and 2
 * are blue, green and red. Byte 3 of a 32-bit pixel is no colour, but not every effect
 * leaves it alone: the flips' fill sets or clears all four bytes, and the flips', the
 * clock's and the split's pixels are copied whole, byte 3 of their source included, as is
 * the incoming picture at the finish. Only the ripple, the crossfade and the fade through
 * black write bytes 0 to 2 alone. Row padding is never written. Each buffer must be at
 * least pitch * (height - 1) + width * bytes-per-pixel bytes long.
 *
 * Frames build on each other. Draw a transition's frames in increasing time, into the same
 * work buffer: the work buffer carries over from frame to frame exactly as it does inside
 * CGEffect. The clock copies only the wedge its hand swept since the previous frame, and
 * the split leaves what earlier frames drew where a row has not started, so a frame drawn
 * alone shows only what that one frame adds to the work buffer as it stood. Start the work
 * buffer as the picture a viewer should see before the transition (usually the outgoing
 * one). A time earlier than the previous frame's is refused. Times at or past the duration
 * draw a late frame, as a CGEffect call's last frame may; a transition of 0 ms draws no
 * frame at all, as CGEffect draws none. The transition is over once
 * segue_transition_finish has copied the incoming picture into the work buffer: an in-order
 * frame after that is refused (SEGUE_ERROR_FINISHED).
 *
 * A frame on its own. Editors seek, repeat frames and draw them out of order:
 * segue_transition_draw_alone draws the frame at any time into a buffer of its own, and is
 * defined as what the in-order frames at every millisecond 0, 1, ..., elapsed_ms leave in a
 * work buffer started as a copy of the outgoing picture; at or past the duration it is the
 * incoming picture.
 *
 * Threads. The library keeps no global state. A transition object is used by one thread
 * at a time; distinct objects may be used from different threads at once. Drawing a frame
 * allocates nothing: what a transition needs is allocated when it is created, or when
 * segue_transition_set_threads gives it threads of its own to draw its frames with.
 *
 * Errors. Every function that can fail returns a segue_status; segue_status_message says
 * what went wrong in one line. Nothing aborts, and nothing reads or writes outside the
 * buffers as described above: buffers that are NULL or overlap are refused before any
 * pixel is touched.
 */
#ifndef SEGUE_SEGUE_H
#define SEGUE_SEGUE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(SEGUE_BUILDING_LIBRARY)
#define SEGUE_API __declspec(dllexport)
#elif defined(SEGUE_STATIC)
#define SEGUE_API
#else
#define SEGUE_API __declspec(dllimport)
#endif
#else
#define SEGUE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define SEGUE_VERSION_MAJOR 0
#define SEGUE_VERSION_MINOR 7
#define SEGUE_VERSION_PATCH 0

/* The library's version as "MAJOR.MINOR.PATCH". */
SEGUE_API const char* segue_version(void);

typedef enum segue_status {
    SEGUE_OK = 0,
    SEGUE_ERROR_NULL_ARGUMENT,     /* a required pointer was NULL */
    SEGUE_ERROR_UNKNOWN_EFFECT,    /* no effect has that number or name */
    SEGUE_ERROR_UNKNOWN_PARAMETER, /* the effect has no parameter of that name */
    SEGUE_ERROR_PARAMETER_RANGE,   /* a parameter lies outside its valid range */
    SEGUE_ERROR_BITS_PER_PIXEL,    /* bits per pixel other than 16 or 32 */
    SEGUE_ERROR_PITCH,             /* pitch not a multiple of 4, or shorter than a row */
    SEGUE_ERROR_SIZE,              /* more rows than the effect can draw */
    SEGUE_ERROR_BUFFERS,           /* a NULL buffer, or the work buffer overlaps a picture */
    SEGUE_ERROR_TIME_ORDER,        /* a frame earlier than the one drawn before it */
    SEGUE_ERROR_OUT_OF_MEMORY,
    SEGUE_ERROR_FINISHED,              /* an in-order frame after segue_transition_finish */
    SEGUE_ERROR_THREADS,               /* the threads asked for could not be started */
    SEGUE_ERROR_NOT_PACKABLE,          /* a value that a plug-in's param1 and param2 cannot carry */
    SEGUE_ERROR_EASING,                /* a timing curve that is no CSS easing, or goes back in time */
    SEGUE_STATUS_MAX_ENUM = 0x7FFFFFFF /* no status: keeps the type 32 bits wide */
} segue_status;

/* One line, in English, for any status (an unknown one included). Never NULL. */
SEGUE_API const char* segue_status_message(segue_status status);

/* The statuses by number: SEGUE_OK is 0 and the last is segue_status_count() - 1, each
 * named as this header spells it ("SEGUE_ERROR_TIME_ORDER"); NULL for a number that is no
 * status. */
SEGUE_API int segue_status_count(void);
SEGUE_API const char* segue_status_name(int status);

/* ---- The effects, as data ------------------------------------------------------------ */

typedef enum segue_effect {
    SEGUE_EFFECT_FLIP_BLACK = 0,
    SEGUE_EFFECT_FLIP_WHITE,
    SEGUE_EFFECT_RIPPLE,
    SEGUE_EFFECT_CLOCK,
    SEGUE_EFFECT_SPLIT,
    SEGUE_EFFECT_CROSSFADE = 5,
    SEGUE_EFFECT_FADE_BLACK = 6,
    /* No effect: keeps every number up to 2^31 - 1 a value of the type, in C and C++
     * alike, so that a number that names no effect is refused, not undefined. */
    SEGUE_EFFECT_MAX_ENUM = 0x7FFFFFFF
} segue_effect;

typedef struct segue_parameter_info {
    const char* name;    /* as segue_params_set takes it, e.g. "duration" */
    const char* meaning; /* one line */
    const char* unit;    /* "ms", "%", "px", or "" for a flag */
    int64_t default_value;
    const char* default_text; /* the default as a person reads it, e.g. "the picture's width" */
    int64_t min_value;        /* valid range, inclusive */
    int64_t max_value;
} segue_parameter_info;

typedef struct segue_effect_info {
    segue_effect effect;
    const char* name;        /* lower case, words joined by _ ("clock", "flip_black") */
    const char* description; /* one line */
    size_t parameter_count;
    const segue_parameter_info* parameters;
} segue_effect_info;

/* How an editor shows a parameter: as a position from 0 to 1 on a slider or a checkbox,
 * which segue_params_set_position turns into the parameter's value. */
typedef enum segue_editor_scale {
    SEGUE_EDITOR_HIDDEN = 0,         /* not shown: the editor's own timeline sets it (a duration) */
    SEGUE_EDITOR_GEOMETRIC,          /* min * (max / min)^v, rounded to the nearest whole number */
    SEGUE_EDITOR_FRACTION_OF_WIDTH,  /* v times the picture's width, rounded down */
    SEGUE_EDITOR_FRACTION_OF_HEIGHT, /* v times the picture's height, rounded down */
    SEGUE_EDITOR_FLAG,               /* 1 from v = 0.5 on, else 0 */
    SEGUE_EDITOR_SCALE_MAX_ENUM = 0x7FFFFFFF
} segue_editor_scale;

/* Where a parameter's default comes from. */
typedef enum segue_default_source {
    SEGUE_DEFAULT_VALUE = 0,      /* default_value itself */
    SEGUE_DEFAULT_PICTURE_WIDTH,  /* the width of the pictures drawn */
    SEGUE_DEFAULT_PICTURE_HEIGHT, /* their height */
    SEGUE_DEFAULT_SOURCE_MAX_ENUM = 0x7FFFFFFF
} segue_default_source;

/* What segue_parameter_info does not say of a parameter (it keeps its layout). */
typedef struct segue_parameter_details {
    const char* name; /* as in segue_parameter_info */
    segue_default_source default_source;
    segue_editor_scale editor_scale;
    double editor_default;      /* the position, 0 to 1, that stands for the default */
    const char* editor_meaning; /* one line: what the position means */
    /* Parameters given together, as one setting of several values in the order of the
     * table ("rect": left, top, right, bottom); NULL for a parameter given alone. */
    const char* group;
    const char* group_meaning; /* one line for the whole group, what it is up to the first comma */
    /* In a group: the member that this one must exceed for the group to hold anything
     * (right exceeds left), or NULL. */
    const char* exceeds;
    /* Values in the parameter's unit that an editor can offer as a list instead of a
     * slider, smallest first, the default among them (the distance 25, 50, 100, ... %);
     * editor_choice_count is 0, and editor_choices NULL, where a slider is all. */
    const int64_t* editor_choices;
    size_t editor_choice_count;
} segue_parameter_details;

/* How many effects there are; they are numbered 0 .. count - 1 (segue_effect). */
SEGUE_API size_t segue_effect_count(void);
/* The effect's description, or NULL for a number that is no effect. */
SEGUE_API const segue_effect_info* segue_effect_describe(segue_effect effect);
/* The effect of that name. */
SEGUE_API segue_status segue_effect_find(const char* name, segue_effect* effect);
/* More of the effect's parameter at `index` (as in its segue_effect_info), or NULL for
 * an effect or index that is none. */
SEGUE_API const segue_parameter_details* segue_effect_parameter_details(segue_effect effect, size_t index);
/* One line on how a CGEffect call of the effect's plug-in packs the parameters into
 * param1 and param2, and what the packed form cannot hold; NULL for no effect. */
SEGUE_API const char* segue_effect_packing(segue_effect effect);

/* ---- Parameters ----------------------------------------------------------------------- */

/* What one transition is asked for. Only the fields of its effect are read. */
typedef struct segue_params {
    segue_effect effect;
    uint32_t duration_ms;      /* every effect but the ripple */
    uint32_t distance_percent; /* flips: the eye's distance from the card, % of the width */
    uint32_t rect_left;        /* ripple: the rectangle of the waves, in pixels; */
    uint32_t rect_top;         /*   left and top inclusive, right and bottom exclusive, */
    uint32_t rect_right;       /*   cut to the picture when drawn */
    uint32_t rect_bottom;
    int32_t keep_expanding; /* ripple: non-zero keeps the waves running out to the rim */
    uint32_t slope_percent; /* split: how far each row trails the row above, % of a pixel */
} segue_params;

/* Each parameter's default for pictures of width x height: the flips 1000 ms at a
 * distance of one width, the ripple over the whole picture with its waves kept expanding,
 * the clock 1500 ms, the split 1000 ms at a slope of 100 %, the crossfade and the fade
 * through black 1000 ms. */
SEGUE_API segue_status segue_params_default(segue_effect effect, uint32_t width, uint32_t height, segue_params* params);

/* The parameters a CGEffect call of the effect's plug-in means by param1 and param2, so
 * that the library draws the very frames the plug-in draws. (The ripple's rectangle,
 * packed as left * 1000 + top and right * 1000 + bottom + n * 1000000, reaches no further
 * than column and row 999 this way; named parameters have no such limit.) */
SEGUE_API segue_status segue_params_from_packed(segue_effect effect, uint32_t param1, uint32_t param2,
                                                segue_params* params);

/* Sets one parameter of params->effect by its name in the effect's table, checked against
 * its valid range. The ripple's rectangle is four parameters: "left", "top", "right",
 * "bottom". */
SEGUE_API segue_status segue_params_set(segue_params* params, const char* name, int64_t value);

/* The value of the named parameter of params->effect as params hold it. */
SEGUE_API segue_status segue_params_get(const segue_params* params, const char* name, int64_t* value);

/* Sets the named parameter from an editor's position (see segue_editor_scale) for
 * pictures of width x height: a position below 0 or NaN counts as 0, above 1 as 1. A
 * parameter that editors do not show (SEGUE_EDITOR_HIDDEN) is refused with
 * SEGUE_ERROR_UNKNOWN_PARAMETER. */
SEGUE_API segue_status segue_params_set_position(segue_params* params, const char* name, double position,
                                                 uint32_t width, uint32_t height);

/* param1 and param2 as a CGEffect call of the effect's plug-in takes them, so that
 * segue_params_from_packed gives params back. What the packed form cannot hold (the
 * ripple's right or bottom past 999, left past 4294967, or a rectangle of right and
 * bottom 0 whose waves keep expanding, which the plug-in would read as standing) is
 * refused with SEGUE_ERROR_NOT_PACKABLE, never cut: segue_params_packing_refusal says
 * which parameter. Nothing is written on a refusal. */
SEGUE_API segue_status segue_params_to_packed(const segue_params* params, uint32_t* param1, uint32_t* param2);

/* One line naming the parameter that segue_params_to_packed cannot pack, or NULL when
 * params pack (or name no effect). */
SEGUE_API const char* segue_params_packing_refusal(const segue_params* params);

/* The defaults for pictures of width x height, packed: where a default lies beyond what
 * the packed form holds (the ripple's rectangle on a picture wider or taller than 999),
 * the nearest value that it holds (999). */
SEGUE_API segue_status segue_params_default_packed(segue_effect effect, uint32_t width, uint32_t height,
                                                   uint32_t* param1, uint32_t* param2);

/* How long a transition of params lasts, in milliseconds: its duration parameter, or the
 * effect's fixed length (the ripple's 4000 ms). */
SEGUE_API segue_status segue_params_duration(const segue_params* params, uint32_t* duration_ms);

/* ---- Timing curves ------------------------------------------------------------------- */

/* A timing curve (easing) chooses which of a transition's own exact frames a time shows;
 * every frame is still one of the transition's frames. Curves are CSS easing functions as
 * text: linear, ease, ease-in, ease-out, ease-in-out, cubic-bezier(x1, y1, x2, y2),
 * step-start, step-end, steps(n) and steps(n, jump-start|jump-end|jump-none|jump-both|start|
 * end), with CSS's rules (x1 and x2 from 0 to 1, n at least 1, at least 2 with jump-none).
 * Only curves that never go back in time are taken: a cubic-bezier needs y1 >= 0, y2 <= 1
 * and y2 - y1 >= -sqrt(y1 (1 - y2)), so that in-order frames stay in order.
 *
 * In a transition of duration D, the time t shows the frame at
 * e(t) = floor(D * Y(min(t, D) / D) + 0.5) ms, Y being the curve's output progress (a
 * cubic-bezier's x(s) = x solved by a fixed bisection, the same on every build); linear is
 * e(t) = t, late times included, and D = 0 gives 0. e never decreases as t grows. */

/* The named curves, "linear" first; NULL past the last. */
SEGUE_API size_t segue_easing_count(void);
SEGUE_API const char* segue_easing_name(size_t index);

/* e(t) for the curve (NULL is linear) in a transition of duration_ms. */
SEGUE_API segue_status segue_easing_time(const char* curve, uint32_t duration_ms, uint32_t t, uint32_t* eased_ms);

/* What is wrong with the curve, in one line, or NULL when it is taken. */
SEGUE_API const char* segue_easing_problem(const char* curve);

/* ---- Transitions ---------------------------------------------------------------------- */

/* The layout that every buffer of a transition shares. */
typedef struct segue_format {
    uint32_t width;
    uint32_t height;
    uint32_t bits_per_pixel; /* 16 (RGB565) or 32 */
    uint32_t pitch;          /* bytes from one row to the next; a multiple of 4 */
} segue_format;

typedef struct segue_transition segue_transition;

/* A transition of params->effect for buffers of the given format. The flips, the clock
 * and the split draw at most 16384 rows. On success *transition must be destroyed. */
SEGUE_API segue_status segue_transition_create(const segue_params* params, const segue_format* format,
                                               segue_transition** transition);
SEGUE_API void segue_transition_destroy(segue_transition* transition);

/* The most threads a transition draws with. */
#define SEGUE_MAX_THREADS 256

/* Draws the transition's frames, in order and on their own, on `threads` threads: the
 * caller's and threads - 1 workers of the transition's own, started here and joined by
 * segue_transition_destroy (no state is shared with any other transition). 0 or 1 means the
 * caller's thread alone. Calling it again replaces the workers. Every frame is the same, bit
 * for bit, whatever the number of threads; each is split into parts that are drawn at once
 * and the call returns when all are drawn. The ripple's frames, and the clock's frames on
 * their own, are still drawn on one thread. More than SEGUE_MAX_THREADS is refused with
 * SEGUE_ERROR_PARAMETER_RANGE; when the threads cannot be started (always, for more than
 * one, in the WebAssembly build) SEGUE_ERROR_THREADS, and the transition draws on the
 * caller's thread alone. */
SEGUE_API segue_status segue_transition_set_threads(segue_transition* transition, uint32_t threads);

/* How long the transition runs, in milliseconds: the frames of times below this are the
 * transition's own (the ripple always lasts 4000 ms). */
SEGUE_API uint32_t segue_transition_duration_ms(const segue_transition* transition);

/* Draws the frame at elapsed_ms into work, reading the outgoing picture (from) and the
 * incoming one (to). See above: frames in increasing time, into the same work buffer. */
SEGUE_API segue_status segue_transition_draw(segue_transition* transition, uint32_t elapsed_ms, const void* from,
                                             const void* to, void* work);

/* Ends the transition as CGEffect does: the whole incoming picture into work. In-order
 * frames after it are refused with SEGUE_ERROR_FINISHED; frames on their own are not. */
SEGUE_API segue_status segue_transition_finish(segue_transition* transition, const void* to, void* work);

/* The timing curve of the transition's frames from now on (NULL is linear, as a new
 * transition's is): draw and draw_alone then show the frame at e(elapsed_ms). A curve may
 * change between frames; an in-order frame whose eased time falls before the last one
 * drawn is refused with SEGUE_ERROR_TIME_ORDER. A curve that is not taken is refused with
 * SEGUE_ERROR_EASING (segue_easing_problem says why) and the curve stays as it was. */
SEGUE_API segue_status segue_transition_set_easing(segue_transition* transition, const char* curve);

/* The transition's curve in one spelling ("ease-in", "cubic-bezier(0.1, 0.7, 1, 0.1)",
 * "steps(4, jump-start)"), as much as fits into text, NUL-ended where size > 0; returns the
 * whole spelling's length (0 for a NULL transition). */
SEGUE_API size_t segue_transition_easing(const segue_transition* transition, char* text, size_t size);

/* The frame at elapsed_ms on its own, into out: for elapsed_ms below the duration, exactly
 * what drawing the in-order frames at every millisecond 0, 1, ..., elapsed_ms leaves in a
 * work buffer started as a copy of from; at or past the duration, exactly to. Every byte of
 * every pixel of out is written (byte 3 as those frames leave it), its row padding never.
 *
 * It neither reads nor changes what in-order drawing remembers: call it before, between or
 * after in-order frames, or after segue_transition_finish, in any order of times, as often as
 * you like; the same time gives the same bytes. out must not overlap either picture (the
 * pictures may overlap each other). It allocates nothing. On a refusal nothing is written. */
SEGUE_API segue_status segue_transition_draw_alone(segue_transition* transition, uint32_t elapsed_ms, const void* from,
                                                   const void* to, void* out);

#ifdef __cplusplus
}
#endif

#endif /* SEGUE_SEGUE_H */
