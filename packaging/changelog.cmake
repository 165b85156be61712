# Writes the package's changelog (compressed, as Debian wants it): cmake -DOUT=... -DVERSION=... -P
file(WRITE ${OUT}.txt
"kelvanta (${VERSION}) stable; urgency=medium

  * Release ${VERSION}.

 -- The Kelvanta maintainers <maintainers@kelvanta.example>  Sun, 13 Dec 2026 12:00:00 +0000
")
execute_process(COMMAND gzip -9nc ${OUT}.txt OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "gzip failed")
endif()
file(REMOVE ${OUT}.txt)
