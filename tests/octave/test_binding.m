% Binding the library by ordinal: an ordinal the library does not export,
% and a library that cannot be found, give an error naming both, and
% nothing is called.

%!test
%! cfsrecorder ('reset');
%! cfsrecorder ('hide', 27);
%! r = run_cmd (1, 'cfsFileSize', 1);
%! assert (ends_with (r.error, 'the CFS library libcfs32.so does not export ordinal 27'), r.error);
%! assert (cfsrecorder ('count'), 0);
%! % Other ordinals are unaffected.
%! r = run_cmd (1, 'cfsCloseFile', 1);
%! assert (isempty (r.error));
%! assert (numel (calls_of (12)), 1);

%!test
%! % A module with no library anywhere on its search path: a fresh Octave with
%! % the module alone in a directory.
%! build = getenv ('TOLVEXAN_BUILD');
%! dir = tempname ();
%! mkdir (dir);
%! unwind_protect
%!   copyfile (fullfile (build, 'tolvexan.mex'), dir);
%!   script = sprintf ("addpath('%s'); try, tolvexan('cfsCloseFile', 1); r = tolvexan('cfsCloseFile', 1); disp('no error'); catch e, disp(e.message); end", dir);
%!   cmd = sprintf ('env -u LD_LIBRARY_PATH octave-cli --no-gui --norc --no-history -q --eval "%s" 2>&1', script);
%!   [status, out] = system (cmd);
%!   assert (status, 0);
%!   assert (! isempty (strfind (out, 'cannot load the CFS library libcfs32.so for ordinal 12')), out);
%!   % A set-up step that needs no library works without one.
%!   script = sprintf ("addpath('%s'); tolvexan('cfsSetVarDesc', 0, 1, 0, 4, 2, 'mV', 'gain'); disp('described');", dir);
%!   [status, out] = system (sprintf ('env -u LD_LIBRARY_PATH octave-cli --no-gui --norc --no-history -q --eval "%s" 2>&1', script));
%!   assert (status, 0);
%!   assert (! isempty (strfind (out, 'described')), out);
%! unwind_protect_cleanup
%!   confirm_recursive_rmdir (false, 'local');
%!   rmdir (dir, 's');
%! end_unwind_protect

%!test
%! % A command that calls two operations binds both before it starts: with no
%! % operation 11, cfsCreateCFSFile creates nothing it could not hand back,
%! % and leaves the held descriptions as they were.
%! cfsrecorder ('reset');
%! cfsrecorder ('hide', 11);
%! r = run_cmd (1, 'cfsCreateCFSFile', 'f.cfs', 'c', 1024, 1, 1, 0);
%! assert (ends_with (r.error, 'the CFS library libcfs32.so does not export ordinal 11'), r.error);
%! assert (cfsrecorder ('count'), 0);
%! r = run_cmd (0, 'cfsSetVarVal', 1, 0, 0, 0, 5);
%! assert (ends_with (r.error, 'Wrong data type or vType not set'), r.error);
