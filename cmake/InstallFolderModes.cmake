# The install's last step (install(SCRIPT) in cmake/Package.cmake): every folder
# that holds an installed file, up to the prefix, becomes 0755. The folders'
# default permissions pass through mkdir, so the umask would still cut them.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
set(corvanta_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(corvanta_folders "")
foreach(corvanta_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    get_filename_component(corvanta_folder "${corvanta_file}" DIRECTORY)
    while(NOT corvanta_folder STREQUAL corvanta_root AND NOT corvanta_folder IN_LIST corvanta_folders)
        cmake_path(IS_PREFIX corvanta_root "${corvanta_folder}" NORMALIZE corvanta_inside)
        if(NOT corvanta_inside)
            break()
        endif()
        list(APPEND corvanta_folders "${corvanta_folder}")
        get_filename_component(corvanta_folder "${corvanta_folder}" DIRECTORY)
    endwhile()
endforeach()
foreach(corvanta_folder IN LISTS corvanta_folders)
    file(CHMOD "${corvanta_folder}" PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
cmake_policy(POP)
