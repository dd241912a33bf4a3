# Starts the built program in one host with temporary folders and checks that it exits 0; the
# headless run must also have saved its last frame as a PNG.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(folders --documents ${WORK}/documents --caches ${WORK}/caches)

if(MODE STREQUAL "headless")
  execute_process(
    COMMAND ${PROGRAM} --headless --frames 180 --frame-interval 0.016666 --save-frame 179:${WORK}/out.png
      --audio-wav ${WORK}/out.wav ${folders}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    TIMEOUT 90)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "grave-runner --headless exited with '${result}':\n${output}")
  endif()
  if(NOT EXISTS ${WORK}/out.png)
    message(FATAL_ERROR "grave-runner --headless wrote no ${WORK}/out.png:\n${output}")
  endif()
  file(READ ${WORK}/out.png signature LIMIT 8 HEX)
  if(NOT signature STREQUAL "89504e470d0a1a0a")
    message(FATAL_ERROR "${WORK}/out.png is not a PNG (starts ${signature})")
  endif()
  # The menu song plays from start-up: the recorded output holds samples beyond the WAV header.
  file(SIZE ${WORK}/out.wav wav_size)
  file(READ ${WORK}/out.wav wav_riff LIMIT 4 HEX)
  if(NOT wav_riff STREQUAL "52494646" OR wav_size LESS 1024)
    message(FATAL_ERROR "grave-runner --headless recorded no sound in ${WORK}/out.wav (${wav_size} bytes)")
  endif()
else()
  # The display is unset so only the virtual server can be chosen.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null
      ${XVFB_RUN} -a ${PROGRAM} --frames 120 ${folders}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output
    TIMEOUT 90)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "grave-runner under xvfb-run exited with '${result}':\n${output}")
  endif()
endif()
