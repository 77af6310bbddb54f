# Finishes the served folder after every build: copies the desktop package beside the page when it exists (and
# drops a stale copy when it is gone) and the desktop build's screenshots, then writes the service worker with the
# list of files it keeps for offline play and a cache version that is a digest of them.
#
#   cmake -DSITE=DIR -DDEB=FILE -DSCREENSHOTS=DIR -DTEMPLATE=service_worker.js -P finish_site.cmake
get_filename_component(deb_name "${DEB}" NAME)
if(EXISTS "${DEB}")
    file(COPY_FILE "${DEB}" "${SITE}/${deb_name}" ONLY_IF_DIFFERENT)
else()
    file(REMOVE "${SITE}/${deb_name}")
endif()

# The desktop metainfo's screenshots, when the desktop build made them.
foreach(name title game crt)
    if(EXISTS "${SCREENSHOTS}/${name}.png")
        file(MAKE_DIRECTORY "${SITE}/screenshots")
        file(COPY_FILE "${SCREENSHOTS}/${name}.png" "${SITE}/screenshots/${name}.png" ONLY_IF_DIFFERENT)
    endif()
endforeach()

# Everything the game needs to start and play; the package is a download, not part of the game.
set(kept index.html page.js zenoblast.js zenoblast.wasm audio_worklet.js manifest.json fonts/hyperspace.ttf
    fonts/dejavu-sans.ttf music/intro.mp3 backdrop.png logo.png icon.png favicon.ico)
set(digests "")
set(list "")
foreach(file ${kept})
    if(EXISTS "${SITE}/${file}")
        file(SHA256 "${SITE}/${file}" digest)
        string(APPEND digests "${file}:${digest}\n")
        string(APPEND list "    '${file}',\n")
    endif()
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 version)
file(READ "${TEMPLATE}" text)
string(REPLACE "@ZB_CACHE_VERSION@" "${version}" text "${text}")
string(REPLACE "    @ZB_CACHED_FILES@\n" "${list}" text "${text}")
file(WRITE "${SITE}/sw.js.new" "${text}")
file(COPY_FILE "${SITE}/sw.js.new" "${SITE}/sw.js" ONLY_IF_DIFFERENT)
file(REMOVE "${SITE}/sw.js.new")
