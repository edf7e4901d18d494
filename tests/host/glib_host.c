/* A host written in C without Qt, as a GTK application would be: it loads the module, hands
 * over its connection, opens the report window modelessly and then runs nothing but a GLib
 * main loop. The loop alone must paint the window and deliver a click on "Sair", which
 * closes it; then the host releases the module. Exit status 0 when all of that happened. */

#include <glib.h>
#include <sqlite3.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef void (*DBSyncFn)(void *, void *, void *);
typedef void (*OpenFn)(void *, int);
typedef void (*LibExitFn)(void);
typedef void (*WatchFn)(void);
typedef int (*CountFn)(void);
typedef int (*ClickFn)(const char *);

struct Host {
    GMainLoop *loop;
    CountFn painted;
    CountFn openWindows;
    ClickFn click;
    int clicked;
    int closed;
};

static gboolean Tick(gpointer data)
{
    struct Host *host = data;
    if (!host->clicked) {
        if (host->painted() > 0 && host->click("B_Sair"))
            host->clicked = 1;
        return G_SOURCE_CONTINUE;
    }
    if (host->openWindows() == 0) {
        host->closed = 1;
        g_main_loop_quit(host->loop);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

static gboolean GiveUp(gpointer data)
{
    struct Host *host = data;
    fprintf(stderr, "glib_host: timed out (painted %d, clicked %d)\n", host->painted(), host->clicked);
    g_main_loop_quit(host->loop);
    return G_SOURCE_REMOVE;
}

static void *Symbol(void *library, const char *name)
{
    void *p = dlsym(library, name);
    if (!p) {
        fprintf(stderr, "glib_host: missing %s\n", name);
        exit(1);
    }
    return p;
}

static int Exec(sqlite3 *db, const char *sql)
{
    char *err = NULL;
    if (sqlite3_exec(db, sql, NULL, NULL, &err) != SQLITE_OK) {
        fprintf(stderr, "glib_host: %s\n", err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        return 0;
    }
    return 1;
}

int main(int argc, char **argv)
{
    /* The host's connection to a host database folder: one file per schema, attached under
     * the schema's name, and the session rows the host writes, left uncommitted. */
    if (argc != 2) {
        fprintf(stderr, "uso: glib_host PASTA\n");
        return 2;
    }
    sqlite3 *db = NULL;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        return 1;
    g_autofree gchar *orvix = g_build_filename(argv[1], "orvix.db", NULL);
    g_autofree gchar *orvixFis = g_build_filename(argv[1], "orvix_fis.db", NULL);
    g_autofree gchar *orvixMat = g_build_filename(argv[1], "orvix_mat.db", NULL);
    char *attach = sqlite3_mprintf("ATTACH %Q AS orvix; ATTACH %Q AS orvix_fis; ATTACH %Q AS orvix_mat;", orvix,
                                   orvixFis, orvixMat);
    const int attached = Exec(db, attach);
    sqlite3_free(attach);
    if (!attached || !Exec(db, "BEGIN; INSERT INTO orvix.ORVIX_SESSION VALUES ('*BDE*LANGUAGE', '1', 1);"))
        return 1;

    void *module = dlopen(CURVAABC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void *probe = dlopen(GLIB_PROBE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!module || !probe) {
        fprintf(stderr, "glib_host: %s\n", dlerror());
        return 1;
    }
    ((DBSyncFn)Symbol(module, "DBSync"))(NULL, db, NULL);
    ((OpenFn)Symbol(module, "Ex_F_RCurvaABC_Fornecedor"))(NULL, 0);

    struct Host host = {g_main_loop_new(NULL, FALSE), (CountFn)Symbol(probe, "probe_painted"),
                        (CountFn)Symbol(probe, "probe_open_windows"), (ClickFn)Symbol(probe, "probe_click"), 0, 0};
    ((WatchFn)Symbol(probe, "probe_watch"))();
    if (host.openWindows() != 1) {
        fprintf(stderr, "glib_host: the modeless window is not open\n");
        return 1;
    }
    g_timeout_add(20, Tick, &host);
    g_timeout_add_seconds(60, GiveUp, &host);
    g_main_loop_run(host.loop);
    g_main_loop_unref(host.loop);

    ((LibExitFn)Symbol(module, "LibExit"))();
    dlclose(module);
    Exec(db, "ROLLBACK");
    sqlite3_close(db);
    if (!host.closed)
        return 1;
    printf("glib_host: the window was painted and closed by its button\n");
    return 0;
}
