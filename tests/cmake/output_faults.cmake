# The show's outputs against device nodes, FIFOs, full disks, signals, two runs on one target and
# bad targets (tests/tools/output_faults.sh); a case this machine cannot set up is skipped.
foreach(case device-targets record-full-disk full-disk-leaves-nothing signals-leave-nothing
             record-child-dies-with-us two-runs-one-target bad-targets
             outputs-on-inputs closed-streams foreign-targets record-names
             record-fails-keeps-targets killed-runs
             stops-from-the-start frames-all-or-nothing tables-all-or-nothing)
  add_test(NAME output_faults_${case}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/output_faults.sh ${case} $<TARGET_FILE:plonkworthy>)
  set_tests_properties(output_faults_${case} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
