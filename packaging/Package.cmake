# Makes the two packages from the built corvelle.scr, in a fresh output folder:
#   corvelle-<version>-windows-x64.zip and corvelle-<version>-setup.exe
#
#   cmake -DSCR=... -DSTRIP=... -DMAKENSIS=... -DZIP=... -DPYTHON=... -DSOURCE_DIR=... -DOUT=...
#         -DVERSION=... -DVERSION4=... -DPUBLISHER=... -DCOPYRIGHT=... -DPRODUCT_URL=...
#         -DPICTURE_FORMATS=<formats separated by |> -P Package.cmake
cmake_minimum_required(VERSION 3.25)

set(stage ${OUT}/stage)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${stage}/licenses)

# The program without its debugging information and symbols.
execute_process(COMMAND ${STRIP} --strip-all -o ${stage}/corvelle.scr ${SCR} COMMAND_ERROR_IS_FATAL ANY)

# Texts with Windows line ends, so that every editor shows their lines.
function(stage_text from to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${to} "${text}")
endfunction()
# The read-me's title, underlined to its length, and the formats of the user's own photographs,
# one to a line.
set(TITLE "Corvelle Screensaver ${VERSION}")
string(LENGTH "${TITLE}" length)
string(REPEAT "=" ${length} TITLE_UNDERLINE)
string(REPLACE "|" "\n  " PICTURE_FORMATS "  ${PICTURE_FORMATS}")
configure_file(${SOURCE_DIR}/packaging/README.txt.in ${OUT}/README.txt @ONLY)
stage_text(${OUT}/README.txt ${stage}/README.txt)
stage_text(${SOURCE_DIR}/LICENSE ${stage}/LICENSE.txt)
# The credits as a plain text, from the same Markdown file as the source tree's.
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/packaging/credits-text.py ${SOURCE_DIR}/resources/CREDITS.md
                        ${stage}/CREDITS.txt COMMAND_ERROR_IS_FATAL ANY)
file(GLOB licenses RELATIVE ${SOURCE_DIR}/licenses ${SOURCE_DIR}/licenses/*.txt)
foreach(name IN LISTS licenses)
  stage_text(${SOURCE_DIR}/licenses/${name} ${stage}/licenses/${name})
endforeach()

set(zip ${OUT}/corvelle-${VERSION}-windows-x64.zip)
execute_process(COMMAND ${ZIP} -q -X -r -D ${zip} corvelle.scr README.txt LICENSE.txt CREDITS.txt licenses
                WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)

execute_process(
  COMMAND ${MAKENSIS} -V2 -NOCD
    -DVERSION=${VERSION} -DVERSION4=${VERSION4} -DPUBLISHER=${PUBLISHER} -DCOPYRIGHT=${COPYRIGHT}
    -DPRODUCT_URL=${PRODUCT_URL} -DSTAGE=${stage} -DICON=${SOURCE_DIR}/resources/corvelle.ico
    -DPICTURES=${SOURCE_DIR}/resources/installer
    -DOUTFILE=${OUT}/corvelle-${VERSION}-setup.exe ${SOURCE_DIR}/packaging/corvelle.nsi
  COMMAND_ERROR_IS_FATAL ANY)
