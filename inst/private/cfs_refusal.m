function text = cfs_refusal (path, code, doing)
  % The text of the library's refusal `code` of `path`, as cfs_fail gives
  % it: the code's meaning and the code. For -2 (cannot be created or
  % opened) it says which of the causes it is, as far as the folder and
  % file tell: a folder that does not exist, a folder's name, no such
  % file, or a file that is there but is held (open for writing or
  % editing, here or in another process) or may not be accessed. doing:
  % what was refused of path when it is not the file that the error names
  % ('create its temporary file'), or ''.
  if (code ~= -2)
    text = sprintf ('%s (%d)', cfs_code_text (code), code);
  else
    folder = cfs_split_path (path);
    if (~ isempty (folder) && ~ isfolder (folder))
      if (exist (folder, 'file') == 2)
        why = sprintf ('''%s'' is a file, not a folder', folder);
      else
        why = sprintf ('its folder ''%s'' does not exist', folder);
      end
    elseif (isfolder (path))
      why = 'that name is a folder''s';
    elseif (exist (path, 'file') ~= 2)
      if (isempty (doing) || strncmp (doing, 'open', 4))
        why = 'there is no such file';
      else
        why = 'it cannot be made in its folder (no access, or a name that the file system refuses)';
      end
    else
      why = 'it is open for writing or editing, here or in another process, or may not be accessed';
    end
    text = sprintf ('%s (-2)', why);
  end
  if (~ isempty (doing))
    text = sprintf ('could not %s ''%s'': %s', doing, path, text);
  end
end
